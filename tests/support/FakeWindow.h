#pragma once

#include "JobWindow.h"
#include "ProgressView.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Shutterhoard::Testing {

struct ShownMessage
{
    QString text;
    MessageKind kind;
};

// A scripted window for the job: message answers given in advance, Stop pressed on cue.
class FakeWindow final : public JobWindow, public ProgressView
{
public:
    FakeWindow(const QString &url, const QString &folder);

    QString urlText() const override { return m_url; }
    void setUrlText(const QString &text) override { m_url = text; }
    QString folderText() const override { return m_folder; }
    void setFolderText(const QString &text) override { m_folder = text; }
    bool isOnlyCurrentPageChosen() const override { return m_onlyCurrentPage; }
    bool isOverwriteTicked() const override { return m_overwrite; }
    bool isStopEnabled() const override { return m_stopEnabled; }
    void clearLog() override { m_log.clear(); }
    void AddLog(const QString &text) override;
    void SetControlsEnabled(bool enabled) override;
    MessageAnswer showMessage(const QString &text, MessageKind kind) override;

    void setProgressMaximum(int) override {}
    void setProgressPosition(int) override {}

    void setOnlyCurrentPage(bool chosen) { m_onlyCurrentPage = chosen; }
    void setOverwrite(bool ticked) { m_overwrite = ticked; }
    void setLog(const QStringList &lines) { m_log = lines; }
    // Answers for the confirmation boxes, in order; information boxes answer OK.
    void setAnswers(const QList<MessageAnswer> &answers) { m_answers = answers; }
    // Presses Stop when the log gets this line.
    void pressStopAtLog(const QString &line) { m_stopAtLog = line; }
    void pressStop() { SetControlsEnabled(true); }
    // Runs the action when the log gets this line, as something happening meanwhile would.
    void runAtLog(const QString &line, std::function<void()> action)
    {
        m_actionAtLog = {line, std::move(action)};
    }
    // Makes AddLog raise when it gets this line, as an unhandled error in a phase would.
    void throwAtLog(const QString &line) { m_throwAtLog = line; }

    const QStringList &log() const { return m_log; }
    const QList<ShownMessage> &messages() const { return m_messages; }
    QStringList messageTexts() const;
    bool controlsEnabled() const { return m_controlsEnabled; }
    const QList<bool> &lockCalls() const { return m_lockCalls; }

private:
    QString m_url;
    QString m_folder;
    bool m_onlyCurrentPage = false;
    bool m_overwrite = true;
    bool m_stopEnabled = false;
    bool m_controlsEnabled = true;
    QStringList m_log;
    QList<ShownMessage> m_messages;
    QList<MessageAnswer> m_answers;
    QList<bool> m_lockCalls;
    QString m_stopAtLog;
    QString m_throwAtLog;
    std::pair<QString, std::function<void()>> m_actionAtLog;
};

} // namespace Shutterhoard::Testing
