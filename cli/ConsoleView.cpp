#include "ConsoleView.h"

#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <optional>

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

// The answer a line's first key gives; nothing for a key the question does not take.
std::optional<MessageAnswer> answerOfKey(char key)
{
    switch (key) {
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
        return std::nullopt;
    }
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

ConsoleView::ConsoleView(Overwrite overwrite)
    : m_overwrite(overwrite)
    , m_progressShown(::isatty(STDERR_FILENO) == 1)
{}

void ConsoleView::addLog(const QString &text)
{
    clearProgress();
    writeLine(stdout, text);
    if (m_input)
        prompt(); // the photos before the one asked about go on meanwhile
}

// With several addresses, a job's transfer line shows nothing of the one before.
void ConsoleView::jobStarted()
{
    m_photosEnded = 0;
    m_photoCount = -1;
}

// The job is over: no transfer line stays on the terminal, and a question still open is moot.
void ConsoleView::jobEnded()
{
    clearProgress();
    m_input.reset();
    m_answer = {};
}

void ConsoleView::showMessage(const QString &text)
{
    clearProgress();
    writeLine(stderr, text);
}

// y, A (all), n, N (none) or c on the terminal; without a terminal, No. The answer is read when
// the terminal has it, while the job goes on; one typed ahead answers at once.
void ConsoleView::ask(const QString &question, std::function<void(MessageAnswer)> answer)
{
    clearProgress();
    if (m_overwrite == Overwrite::Never || ::isatty(STDIN_FILENO) != 1) {
        answer(MessageAnswer::No);
        return;
    }
    m_prompt = question;
    m_prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_prompt.replace(QStringLiteral("[Yes] to overwrite, [No] to skip, [Cancel] to stop;"),
                     PromptKeys);
    m_answer = std::move(answer);
    prompt();
    takeAnswers();
    if (m_answer && !m_input) {
        m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_input.get(), &QSocketNotifier::activated, m_input.get(),
                         [this] { readInput(); });
    }
}

void ConsoleView::prompt()
{
    std::fputs(m_prompt.toLocal8Bit().constData(), stderr);
    std::fputc(' ', stderr);
    std::fflush(stderr);
}

// Everything the terminal has now: stdio's buffer would keep lines typed ahead from the notifier.
void ConsoleView::readInput()
{
    char bytes[4096];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got > 0) {
        m_typed.append(bytes, got);
        takeAnswers();
        return;
    }
    // The terminal went away: what was typed last counts, else No.
    if (!m_typed.isEmpty())
        m_typed.append('\n');
    takeAnswers();
    if (m_answer)
        answerWith(MessageAnswer::No);
}

void ConsoleView::takeAnswers()
{
    qsizetype end = 0;
    while (m_answer && (end = m_typed.indexOf('\n')) >= 0) {
        const char key = m_typed.front();
        m_typed.remove(0, end + 1);
        if (const std::optional<MessageAnswer> answer = answerOfKey(key))
            answerWith(*answer);
        else
            prompt(); // asked again
    }
}

void ConsoleView::answerWith(MessageAnswer answer)
{
    if (m_input)
        m_input.release()->deleteLater(); // its own signal may be under way
    if (const std::function<void(MessageAnswer)> answered = std::exchange(m_answer, {}))
        answered(answer);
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
    // A question on the terminal keeps its line.
    if (!m_progressShown || m_input ||
        (m_sinceDraw.isValid() && !m_sinceDraw.hasExpired(ProgressIntervalMs)))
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
