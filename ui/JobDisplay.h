#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QPlainTextEdit;
class QWidget;

namespace Shutterhoard {

// The job's log lines and photo count on the window, a few dozen times a second with the
// latest of them: a log line inserted and a title set for every photo cost the window more than
// the photos' transfers.
class JobDisplay final : public QObject
{
    Q_OBJECT

public:
    // name: the window's title at rest, which the count goes before.
    JobDisplay(QPlainTextEdit &log, QWidget &window, QString name, QObject *parent = nullptr);

    void addLog(const QString &text);
    void clearLog();
    void showPhotos(qint64 ended, qint64 count);
    // The job is over: what it last gave is shown at once, then the title at rest.
    void jobEnded();
    // Everything given so far on screen, the log to its last line.
    void showLatest();

private:
    void schedule();

    QPlainTextEdit &m_log;
    QWidget &m_window;
    const QString m_name;
    QTimer m_batch;
    QString m_lines; // given, not yet in the log
    qint64 m_ended = 0;
    qint64 m_count = 0;
    bool m_countShown = true; // in the title
};

} // namespace Shutterhoard
