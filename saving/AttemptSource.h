#pragma once

#include "PhotoPlan.h"
#include "TransferOptions.h"

#include <QList>
#include <QString>

namespace Shutterhoard {

struct TransferResult;

// Where one item's attempts come from, best first: a photo's sizes, or a video's streams asked
// of the site. The saver walks them alike, whichever kind gives them.
class AttemptSource
{
public:
    enum class Readiness {
        Ready,    // its attempts are there
        Awaited,  // they are asked for; the source tells when they come
        Failed,   // none will come
        NotReady, // the site has not finished the item
    };

    virtual ~AttemptSource() = default;
    Q_DISABLE_COPY_MOVE(AttemptSource)

    // As the log names the item.
    const QString &name() const { return m_plan.name; }
    const QList<PhotoAttempt> &attempts() const { return m_plan.attempts; }

    // Whether its attempts may be walked now; asks for them where they are still to come.
    virtual Readiness readiness() = 0;
    // The log line that starts its saving.
    virtual QString downloadingLine() const = 0;
    // What a whole file of its kind is.
    virtual WholeFile wholeFile() const = 0;
    // After the attempt failed so: whether its attempts are asked for anew, to be walked again
    // from the first once they come.
    virtual bool renewAfter(qsizetype attempt, const TransferResult &result) = 0;

protected:
    explicit AttemptSource(PhotoPlan plan)
        : m_plan(std::move(plan))
    {}
    PhotoPlan m_plan;
};

// A photo's attempts: its sizes, largest first, known from its listing.
class SizeAttempts final : public AttemptSource
{
public:
    explicit SizeAttempts(PhotoPlan plan)
        : AttemptSource(std::move(plan))
    {}

    Readiness readiness() override { return Readiness::Ready; }
    QString downloadingLine() const override;
    WholeFile wholeFile() const override { return WholeFile::Image; }
    bool renewAfter(qsizetype, const TransferResult &) override { return false; }
};

} // namespace Shutterhoard
