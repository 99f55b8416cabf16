#include "ConsoleWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

namespace Shutterhoard {

namespace {

constexpr qint64 ProgressIntervalMs = 100; // at most ten redraws a second
// The question's last line as the terminal asks it: a key for each answer.
const QString PromptKeys = QStringLiteral("[y] to overwrite, [A] to overwrite all, [n] to skip, "
                                          "[N] to skip all, [c] to stop:");

void writeLine(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

QString amount(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

ConsoleWindow::ConsoleWindow(const QString &address, const QString &folder, bool onlyCurrentPage,
                             Overwrite overwrite)
    : m_address(address)
    , m_folder(folder)
    , m_onlyCurrentPage(onlyCurrentPage)
    , m_overwrite(overwrite)
    , m_progressShown(::isatty(STDERR_FILENO) == 1)
{}

void ConsoleWindow::stop()
{
    m_stopped = true;
}

void ConsoleWindow::AddLog(const QString &text)
{
    clearProgress();
    writeLine(stdout, text);
    QCoreApplication::processEvents();
}

void ConsoleWindow::SetControlsEnabled(bool enabled)
{
    m_running = !enabled;
    if (enabled)
        clearProgress(); // the job is over: no transfer line stays on the terminal
    QCoreApplication::processEvents();
}

MessageAnswer ConsoleWindow::showMessage(const QString &text, MessageKind kind)
{
    clearProgress();
    if (kind == MessageKind::Confirmation)
        return ask(text);
    writeLine(stderr, text);
    return MessageAnswer::Ok;
}

// y, A (all), n, N (none) or c on the terminal; without a terminal, or once the program is
// asked to end, No.
MessageAnswer ConsoleWindow::ask(const QString &question)
{
    if (m_overwrite == Overwrite::Never || ::isatty(STDIN_FILENO) != 1)
        return MessageAnswer::No;
    QString prompt = question;
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prompt.replace(QStringLiteral("[Yes] to overwrite, [No] to skip, [Cancel] to stop;"),
                   PromptKeys);
    for (;;) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fputc(' ', stderr);
        std::fflush(stderr);
        // The answer is waited for in the event loop, so a signal still ends the program.
        QEventLoop loop;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [this, &loop] {
            if (m_stopped)
                loop.quit();
        });
        ticker.start(50);
        loop.exec();
        if (m_stopped)
            return MessageAnswer::Cancel;
        char line[64] = {};
        if (!std::fgets(line, sizeof line, stdin))
            return MessageAnswer::No; // the terminal went away
        switch (line[0]) {
        case 'y':
        case 'Y':
            return MessageAnswer::Yes;
        case 'A':
            return MessageAnswer::YesToAll;
        case 'n':
            return MessageAnswer::No;
        case 'N':
            return MessageAnswer::NoToAll;
        case 'c':
        case 'C':
            return MessageAnswer::Cancel;
        default:
            break;
        }
    }
}

void ConsoleWindow::setProgressMaximum(int maximum)
{
    m_maximum = maximum;
}

void ConsoleWindow::setProgressPosition(int position)
{
    if (position < m_position || !m_sinceTransferStart.isValid())
        m_sinceTransferStart.start(); // a new transfer
    m_position = position;
    drawProgress(false);
}

void ConsoleWindow::drawProgress(bool force)
{
    if (!m_progressShown ||
        (!force && m_sinceDraw.isValid() && !m_sinceDraw.hasExpired(ProgressIntervalMs)))
        return;
    m_sinceDraw.start();
    const qint64 elapsedMs = qMax<qint64>(1, m_sinceTransferStart.elapsed());
    QString line = amount(m_position);
    if (m_maximum > 0)
        line += QStringLiteral(" of ") + amount(m_maximum);
    line +=
        QStringLiteral(", ") + amount(qint64(m_position) * 1000 / elapsedMs) + QStringLiteral("/s");
    std::fprintf(stderr, "\r%s\x1b[K", line.toLocal8Bit().constData());
    std::fflush(stderr);
    m_progressOnScreen = true;
}

void ConsoleWindow::clearProgress()
{
    if (!m_progressOnScreen)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressOnScreen = false;
}

} // namespace Shutterhoard
