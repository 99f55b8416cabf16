#pragma once

#include <QObject>

namespace Shutterhoard {

// Whether the user asked the job under way to stop. The front end owns it and requests it (the
// Stop button, a signal); the job's waits wake on stopRequested, and a transfer sees it at its
// next progress notice (a tenth of a second at most).
class StopToken final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isRequested() const { return m_requested; }
    void request();
    // A new job begins.
    void clear() { m_requested = false; }

signals:
    void stopRequested();

private:
    bool m_requested = false;
};

} // namespace Shutterhoard
