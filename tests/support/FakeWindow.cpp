#include "FakeWindow.h"

#include <stdexcept>

namespace Shutterhoard::Testing {

FakeWindow::FakeWindow(const QString &url, const QString &folder)
    : m_url(url)
    , m_folder(folder)
{}

void FakeWindow::AddLog(const QString &text)
{
    m_log.append(text);
    if (!m_stopAtLog.isNull() && text == m_stopAtLog)
        pressStop();
    if (m_actionAtLog.second && text == m_actionAtLog.first)
        m_actionAtLog.second();
    if (!m_throwAtLog.isNull() && text == m_throwAtLog)
        throw std::runtime_error("scripted failure");
}

void FakeWindow::SetControlsEnabled(bool enabled)
{
    m_lockCalls.append(enabled);
    m_controlsEnabled = enabled;
    m_stopEnabled = !enabled;
}

MessageAnswer FakeWindow::showMessage(const QString &text, MessageKind kind)
{
    m_messages.append(ShownMessage{text, kind});
    if (kind == MessageKind::Information)
        return MessageAnswer::Ok;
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
