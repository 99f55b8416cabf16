#include "ConsoleView.h"

#include "StopToken.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QSocketNotifier>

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

QString transferLine(qint64 received, qint64 expected, int transfers, qint64 bytesPerSecond,
                     qint64 photosEnded, qint64 photoCount)
{
    const bool counted = photoCount > 0;
    QString line =
        counted ? QStringLiteral("%1/%2 photos, ").arg(photosEnded).arg(photoCount) : QString();
    if (transfers > 1)
        line += QString::number(transfers) +
                (counted ? QStringLiteral(" at once, ") : QStringLiteral(" photos, "));
    line += amount(received);
    if (expected > 0)
        line += QStringLiteral(" of ") + amount(expected);
    return line + QStringLiteral(", ") + amount(bytesPerSecond) + QStringLiteral("/s");
}

ConsoleView::ConsoleView(Overwrite overwrite, const StopToken &stop)
    : m_overwrite(overwrite)
    , m_stop(stop)
    , m_progressShown(::isatty(STDERR_FILENO) == 1)
{}

void ConsoleView::addLog(const QString &text)
{
    clearProgress();
    writeLine(stdout, text);
    QCoreApplication::processEvents();
}

void ConsoleView::jobEnded()
{
    clearProgress(); // the job is over: no transfer line stays on the terminal
    QCoreApplication::processEvents();
}

MessageAnswer ConsoleView::showMessage(const QString &text, MessageKind kind)
{
    clearProgress();
    if (kind == MessageKind::Confirmation)
        return ask(text);
    writeLine(stderr, text);
    return MessageAnswer::Ok;
}

// y, A (all), n, N (none) or c on the terminal; without a terminal, or once the program is
// asked to end, No.
MessageAnswer ConsoleView::ask(const QString &question)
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
        QObject::connect(&m_stop, &StopToken::stopRequested, &loop, &QEventLoop::quit);
        if (!m_stop.isRequested())
            loop.exec();
        if (m_stop.isRequested())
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

void ConsoleView::showPhotos(qint64 ended, qint64 count)
{
    m_photosEnded = ended;
    m_photoCount = count;
}

void ConsoleView::transferStarted()
{
    m_sinceTransferStart.start();
    m_lastReceived = 0;
    m_counted = 0;
}

void ConsoleView::showTransferProgress(qint64 received, qint64 expected, int transfers)
{
    // The sum drops when a transfer ends; what it gains after is new bytes.
    m_counted += qMax<qint64>(0, received - m_lastReceived);
    m_lastReceived = received;
    if (!m_progressShown || (m_sinceDraw.isValid() && !m_sinceDraw.hasExpired(ProgressIntervalMs)))
        return;
    m_sinceDraw.start();
    const qint64 speed = m_counted * 1000 / qMax<qint64>(1, m_sinceTransferStart.elapsed());
    const QString line =
        transferLine(received, expected, transfers, speed, m_photosEnded, m_photoCount);
    std::fprintf(stderr, "\r%s\x1b[K", line.toLocal8Bit().constData());
    std::fflush(stderr);
    m_progressOnScreen = true;
}

void ConsoleView::clearProgress()
{
    if (!m_progressOnScreen)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressOnScreen = false;
}

} // namespace Shutterhoard
