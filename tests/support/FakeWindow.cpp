#include "FakeWindow.h"

#include "PhotoFiles.h"
#include "RequestCheck.h"
#include "Retrieval.h"
#include "Settings.h"

#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

namespace Shutterhoard::Testing {

FakeWindow::FakeWindow(const QString &url, const QString &folder)
    : m_url(url)
    , m_folder(folder)
{}

JobSummary FakeWindow::press(DownloadService &service, const PhotoFiles &files,
                             const Settings &settings, std::chrono::milliseconds waitSecond)
{
    const RequestCheck check =
        checkRequest({m_url, m_folder, m_onlyCurrentPage, m_overwrite, m_transfers}, settings);
    m_url = check.request.address;
    m_folder = check.request.folder;
    if (!check.passed()) {
        showMessage(check.problem, MessageKind::Information);
        return JobSummary{JobSummary::End::Message};
    }
    m_stop.clear();
    Retrieval retrieval(service, *this, m_stop);
    return DownloadJob(*this, retrieval, files, settings, m_stop, waitSecond).run(check.request);
}

void FakeWindow::jobStarted()
{
    m_log.clear();
    setControlsEnabled(false);
}

void FakeWindow::jobEnded()
{
    setControlsEnabled(true);
}

void FakeWindow::pressStop()
{
    m_stop.request();
    setControlsEnabled(true);
}

void FakeWindow::addLog(const QString &text)
{
    m_log.append(text);
    if (!m_stopAtLog.isNull() && text == m_stopAtLog)
        pressStop();
    if (m_actionAtLog.second && text == m_actionAtLog.first)
        m_actionAtLog.second();
    if (!m_throwAtLog.isNull() && text == m_throwAtLog)
        throw std::runtime_error("scripted failure");
}

void FakeWindow::setControlsEnabled(bool enabled)
{
    m_lockCalls.append(enabled);
    m_controlsEnabled = enabled;
}

MessageAnswer FakeWindow::showMessage(const QString &text, MessageKind kind)
{
    m_messages.append(ShownMessage{text, kind});
    if (kind == MessageKind::Information)
        return MessageAnswer::Ok;
    if (m_thinkingTime.count() > 0) {
        QEventLoop thinking;
        QTimer::singleShot(m_thinkingTime, &thinking, &QEventLoop::quit);
        thinking.exec();
    }
    return m_answers.isEmpty() ? MessageAnswer::Cancel : m_answers.takeFirst();
}

QStringList FakeWindow::messageTexts() const
{
    QStringList texts;
    for (const ShownMessage &message : m_messages)
        texts.append(message.text);
    return texts;
}

} // namespace Shutterhoard::Testing
