#include "JobDisplay.h"

#include <QLocale>
#include <QPlainTextEdit>

#include <utility>

namespace Shutterhoard {

namespace {

constexpr int BatchIntervalMs = 40;

} // namespace

JobDisplay::JobDisplay(QPlainTextEdit &log, QWidget &window, QString name, QObject *parent)
    : QObject(parent)
    , m_log(log)
    , m_window(window)
    , m_name(std::move(name))
{
    m_batch.setSingleShot(true);
    m_batch.setInterval(BatchIntervalMs);
    connect(&m_batch, &QTimer::timeout, this, &JobDisplay::showLatest);
}

void JobDisplay::addLog(const QString &text)
{
    // Every line ends with a break, so an empty first line shows and the caret stands after it.
    m_lines += text;
    m_lines += u'\n';
    schedule();
}

void JobDisplay::clearLog()
{
    m_lines.clear();
    m_log.clear();
}

void JobDisplay::showPhotos(qint64 ended, qint64 count)
{
    m_ended = ended;
    m_count = count;
    m_countShown = false;
    schedule();
}

void JobDisplay::jobEnded()
{
    showLatest();
    m_window.setWindowTitle(m_name);
}

void JobDisplay::showLatest()
{
    m_batch.stop();
    if (!std::exchange(m_countShown, true)) {
        const QLocale locale;
        // The program's name last, so the desktop adds it no second time.
        m_window.setWindowTitle(
            QStringLiteral("%1 of %2 photos \u2014 %3")
                .arg(locale.toString(m_ended), locale.toString(m_count), m_name));
    }
    if (!m_lines.isEmpty()) {
        // One insert for the whole batch: its layout and paint are paid once.
        m_log.moveCursor(QTextCursor::End);
        m_log.insertPlainText(std::exchange(m_lines, QString()));
    }
    m_log.ensureCursorVisible();
}

void JobDisplay::schedule()
{
    if (!m_batch.isActive())
        m_batch.start();
}

} // namespace Shutterhoard
