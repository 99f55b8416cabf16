/*
 * Drives the main download window with clicks, keys and answers to modal boxes, and checks what it
 * shows, logs and saves. A local HTTP server plays the site, and a temporary home holds made-up
 * browser profiles. Server, service, settings and folders are shared by the whole run, while each
 * test gets a new window and a server without routes or recorded requests. Tests that run a job
 * set up the routes, fill in the edits, press Download and wait for jobFinished. A test that saves
 * a file into the shared folder removes it again, so that a later job does not find it.
 */
#include "DownloadService.h"
#include "DownloadWindow.h"
#include "JobTexts.h"
#include "ProgramIcon.h"
#include "ProgressDisplay.h"
#include "Settings.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "TodaysSite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <utility>

using namespace Shutterhoard;
using namespace Shutterhoard::Testing;
using namespace Qt::StringLiterals;

// Makes the enum known to QVariant, so that a test table can have it as a column type and QFETCH
// can read it back.
Q_DECLARE_METATYPE(Shutterhoard::MessageAnswer)

namespace {

// Answers every modal box that comes up while it lives, recording the boxes' texts.
class ModalAnswerer final : public QObject
{
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer)
    {
        // A box that runs its own event loop holds up the test's code, but timers still fire
        // inside that loop. Each tick looks for an active message box and notes its text before
        // the click closes it.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts.append(box->text());
                // The mask is zero when the box does not offer the wanted answer; OK is pressed
                // then.
                box->button(box->standardButtons() & m_answer ? m_answer : QMessageBox::Ok)
                    ->click();
            }
        });
        m_timer.start(10);
    }

    const QStringList &texts() const { return m_texts; }

private:
    // Stops when the answerer goes out of scope, so boxes that come up later are left alone.
    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
    QStringList m_texts;
};

// Acts once on the first modal dialog that comes up while it lives, as the user would.
class OnModal final : public QObject
{
public:
    explicit OnModal(std::function<void(QWidget *)> action)
        : m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The action is taken out of m_action before it is called. If the action runs an event
            // loop itself, the next tick finds m_action empty and does not act a second time.
            if (QWidget *modal = QApplication::activeModalWidget(); modal && m_action)
                std::exchange(m_action, {})(modal);
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
    std::function<void(QWidget *)> m_action;
};

// Runs the action once, as a click right after it, when the site is first asked for the path.
void onceAsked(TestHttpServer &server, const QByteArray &path, QObject &context,
               const std::function<void()> &action)
{
    // The connection and a call still queued both end with the context object. An action that
    // refers to a test's local variables therefore needs a context declared after them, which is
    // destroyed first.
    QObject::connect(&server, &TestHttpServer::requestArrived, &context,
                     [&context, path, action, done = false](const QByteArray &asked) mutable {
                         // A second job may ask for the same path again. Without the flag, that
                         // request would repeat the action, such as pressing Stop on the job that
                         // was meant to finish.
                         if (done || asked != path)
                             return;
                         done = true;
                         // Queued, so the action runs from the event loop after the server's
                         // signal has returned, and not in the middle of handling the request.
                         QMetaObject::invokeMethod(&context, action, Qt::QueuedConnection);
                     });
}

// Receives the addresses the window asks the desktop to open.
class UrlCatcher final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this method by its name given as a string, so it has to be a slot of
    // a class with Q_OBJECT.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// QTest runs the private slots as tests in the order of their declaration. A slot whose name ends
// in _data is no test but fills the table for its namesake, which then runs once for each row.
class TestDownloadForm : public QObject
{
    Q_OBJECT

private slots:
    // Called by name: initTestCase() once before the first test, init() and cleanup() around each
    // test and also around each row of a table.
    void initTestCase();
    void init();
    void cleanup();

    void controlsAsDefined_data();
    void controlsAsDefined();
    void freshStart();
    void windowIsFixedAndTextFits();
    void programIconHasEverySize();
    void tabOrder_data();
    void tabOrder();
    void setControlsEnabledLocksAndUnlocks();
    void addLogAppendsLines();
    void burstIsShownInOneBatch();
    void jobEndShowsTheLatestAtOnce();
    void enterPressesTheFocusedButtonOnly();
    void overwriteQuestionHasFiveAnswers_data();
    void overwriteQuestionHasFiveAnswers();
    void focusReasonDecidesTheSelection_data();
    void focusReasonDecidesTheSelection();
    void editsTakeTextOfAnyLength();
    void barIsAtRestAfterAJob();
    void barShowsTheJob_data();
    void barShowsTheJob();
    void barScalesLargeAmountsAlike_data();
    void barScalesLargeAmountsAlike();
    void closeRefusedWhileRunningGrantedAfterStop();
    void refusedRequestShowsItsMessage();
    void wholeJobThroughTheWindow();
    void signInWithTheChosenBrowser_data();
    void signInWithTheChosenBrowser();
    void videosBoxUntickedLeavesThemOut();
    void stopDuringStalledTransferUnlocksAtOnce();
    void downloadPressedAfterStopRunsAfterTheStoppedJob();
    void homepageOpensAlsoDuringAJob();
    void browseStartsAtAnExistingFolder();
    void browseCancelKeepsText();

private:
    // Looks the control up anew on each call, because init() replaces the window. A missing
    // control ends the program through qFatal, so callers use the pointer without a check. With
    // QWidget as T, a control of whatever kind matches by its name.
    template <typename T> T *control(const char *name) const
    {
        auto *widget = m_form->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Adds the leading slash itself, so callers pass paths without one, such as "photos/someone/".
    QString site(const QString &path = QString()) const { return m_server.url(u"/"_s + path); }
    void click(const char *button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    // Download pressed, and the jobs it leads to waited for.
    void download(int jobs = 1)
    {
        // The spy is set up before the click, so that the end of a quick job is not missed.
        QSignalSpy finished(m_form.get(), &DownloadWindow::jobFinished);
        click("DownloadButton");
        // Runs the event loop until the wanted number of jobs has ended, for at most 20 seconds.
        // On a timeout the macro marks the test as failed and returns from this helper, not from
        // the test that called it.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), jobs, 20000);
    }
    QStringList logLines() const;

    TestHttpServer m_server;
    // Shared by the windows of all tests; it lives on when cleanup() drops a window.
    DownloadService m_service;
    Settings m_settings;
    // Null between cleanup() and the next init(), so control() can be used inside a test but not
    // in initTestCase().
    std::unique_ptr<DownloadWindow> m_form;
    QTemporaryDir m_folder;
    // HOME and XDG_CONFIG_HOME point here during the tests, so the folder has to last for the
    // whole run.
    QTemporaryDir m_home;
};

// The order counts: the server listens before site() is used for the settings, and the browser
// profiles and environment are ready before init() builds the first window, whose sign-in list is
// expected to show them.
void TestDownloadForm::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(m_folder.isValid());
    // A home of the test's own, with a Firefox profile signed in and a Chromium without cookies.
    QVERIFY(m_home.isValid());
    const QString firefox = m_home.path() + u"/.config/mozilla/firefox"_s;
    QVERIFY(QDir().mkpath(firefox + u"/abcd.default-release"_s));
    // The Default folder alone, without a Cookies file, is enough for Chromium to be offered in
    // the list, while choosing it makes the sign-in fail.
    QVERIFY(QDir().mkpath(m_home.path() + u"/.config/chromium/Default"_s));
    // IsRelative=1 makes Path count from the folder of profiles.ini, so it leads to the profile
    // folder created above.
    writeFile(firefox + u"/profiles.ini"_s,
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n");
    {
        // The enclosing block destroys the database handle and the query before removeDatabase()
        // is called. Qt wants no such object left in use when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"firefox"_s);
        db.setDatabaseName(firefox + u"/abcd.default-release/cookies.sqlite"_s);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(
            query.exec(u"CREATE TABLE moz_cookies (originAttributes TEXT, name TEXT, "
                       u"value TEXT, host TEXT, path TEXT, expiry INTEGER, isSecure INTEGER)"_s));
        // The values follow the column order of the table. The host has no port, as cookies do not
        // carry one, and isSecure is 0 because the test site is plain http. A cookie with expiry 0
        // is still expected to be sent.
        QVERIFY(query.exec(u"INSERT INTO moz_cookies VALUES ('', 'cookie_session', "
                           u"'s3cr3t-session', '127.0.0.1', '/', 0, 0)"_s));
    }
    QSqlDatabase::removeDatabase(u"firefox"_s);
    // Points the browser lookup at the home made here, so the result does not depend on the
    // browsers of the user who runs the tests.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + u"/.config"_s).toUtf8());
    // Filled by position, so the order must match the fields of Settings. The entries built with
    // site() lead requests to the test server; the homepage is a made-up address that
    // homepageOpensAlsoDuringAJob() catches before a browser could open it.
    m_settings = Settings{site(),
                          u"https://flickr.com/"_s,
                          u"https://home.example/"_s,
                          u"home.example"_s,
                          site() + u"services/rest"_s,
                          site() + u"short/"_s,
                          site() + u"live/"_s};
}

void TestDownloadForm::init()
{
    // The server outlives the tests. A stalled route or an old request left in it would change the
    // answers or the request counts of the next test.
    m_server.clearRoutes();
    m_server.clearRequests();
    m_form = std::make_unique<DownloadWindow>(m_settings, m_service);
    m_form->show();
    // Focus checks depend on this wait: focusWidget() gives null as long as no window of the
    // program has the focus.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestDownloadForm::cleanup()
{
    // Runs after a failed test too, so a window does not live on into the next one.
    m_form.reset();
}

// Gives the log as a list of lines: "\ntwo\n" becomes an empty line and "two". An empty log gives
// an empty list, which differs from a log with one empty line. If the closing break is missing,
// the text comes back with a note in front, so the caller's comparison fails and shows why.
QStringList TestDownloadForm::logLines() const
{
    QString text = control<QPlainTextEdit>("LogMemo")->toPlainText();
    if (text.isEmpty())
        return {};
    // Every line ends with a break, the last one too.
    if (!text.endsWith(u'\n'))
        return {u"no closing line break: "_s + text};
    // The last break closes a line and starts no new one. Left in place, it would make split() add
    // an empty string at the end.
    text.chop(1);
    return text.split(u'\n');
}

// One row for each control: object name, exact class, name of the parent and text at start. The
// text column is empty both for controls that start empty and for kinds whose text the test does
// not read.
void TestDownloadForm::controlsAsDefined_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");

    // The object name is also the tag of the row, so a failure says which control it is about.
    const auto row = [](const char *name, const char *kind, const char *parent,
                        const QString &text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                            << QString::fromLatin1(parent) << text;
    };
    row("URLGroupBox", "QGroupBox", "TDownloadForm", u"Flickr URL"_s);
    // The expected start text is built from the test server's address, as that is the site given
    // in the settings. refusedRequestShowsItsMessage() relies on this text not counting as an
    // address.
    row("URLEdit", "QLineEdit", "URLGroupBox", site(u"photos/..."_s));
    row("URLLabel", "QLabel", "URLGroupBox", JobTexts::addressLabel());
    row("FolderGroupBox", "QGroupBox", "TDownloadForm", u"Output Folder"_s);
    row("FolderEdit", "QLineEdit", "FolderGroupBox", QString());
    row("BrowseButton", "QPushButton", "FolderGroupBox", u"Browse"_s);
    row("OptionGroupBox", "QGroupBox", "TDownloadForm", u"Options"_s);
    row("AllPagesRadioButton", "QRadioButton", "OptionGroupBox", u"All Pages"_s);
    row("OnlyCurrentPageRadioButton", "QRadioButton", "OptionGroupBox", u"Only Current Page"_s);
    row("OverwriteCheckBox", "QCheckBox", "OptionGroupBox", u"Automatically Overwrite"_s);
    row("DetailsCheckBox", "QCheckBox", "OptionGroupBox", u"Save Photo Details"_s);
    row("SignInLabel", "QLabel", "OptionGroupBox", u"Sign in with"_s);
    row("SignInComboBox", "QComboBox", "OptionGroupBox", QString());
    row("VideosCheckBox", "QCheckBox", "OptionGroupBox", u"Save Videos"_s);
    row("ProgressGroupBox", "QGroupBox", "TDownloadForm", u"Progress"_s);
    row("ProgressBar", "QProgressBar", "ProgressGroupBox", QString());
    row("LogGroupBox", "QGroupBox", "TDownloadForm", u"Download Log"_s);
    row("LogMemo", "QPlainTextEdit", "LogGroupBox", QString());
    row("HomepageLabel", "QLabel", "TDownloadForm", u"home.example"_s);
    row("DownloadButton", "QPushButton", "TDownloadForm", u"Download"_s);
    row("StopButton", "QPushButton", "TDownloadForm", u"Stop"_s);
    row("CloseButton", "QPushButton", "TDownloadForm", u"Close"_s);
}

void TestDownloadForm::controlsAsDefined()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QString, text);

    auto *widget = m_form->findChild<QWidget *>(name);
    QVERIFY(widget);
    // Compares the class name instead of casting, so a subclass with its own Q_OBJECT would not
    // pass for the plain Qt class.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    // Stays empty for the combo box and the progress bar, which match none of the casts below;
    // their rows expect an empty text.
    QString shown;
    if (auto *box = qobject_cast<QGroupBox *>(widget))
        shown = box->title();
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        shown = edit->text();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        shown = memo->toPlainText();
    QCOMPARE(shown, text);
}

void TestDownloadForm::freshStart()
{
    QCOMPARE(m_form->windowTitle(), u"Shutterhoard"_s);
    auto *url = control<QLineEdit>("URLEdit");
    QCOMPARE(QApplication::focusWidget(), url);
    // The whole start text is selected, so the first thing typed or pasted replaces it.
    QCOMPARE(url->selectedText(), url->text());
    QVERIFY(control<QRadioButton>("AllPagesRadioButton")->isChecked());
    QVERIFY(!control<QRadioButton>("OnlyCurrentPageRadioButton")->isChecked());
    QVERIFY(control<QCheckBox>("OverwriteCheckBox")->isChecked());
    QVERIFY(!control<QCheckBox>("DetailsCheckBox")->isChecked());
    // Nobody's sign-in at start, then the browsers of this home, and only those.
    auto *signIn = control<QComboBox>("SignInComboBox");
    QCOMPARE(signIn->currentText(), u"Nobody"_s);
    // The full list is compared, order included, so an extra browser from outside the test's home
    // would fail here.
    QStringList choices;
    for (int i = 0; i < signIn->count(); ++i)
        choices.append(signIn->itemText(i));
    QCOMPARE(choices, (QStringList{u"Nobody"_s, u"Firefox"_s, u"Chromium"_s}));
    QVERIFY(control<QCheckBox>("VideosCheckBox")->isChecked());
    QVERIFY(!control<QPushButton>("StopButton")->isEnabled());
    QVERIFY(control<QPushButton>("DownloadButton")->isEnabled());
    QCOMPARE(control<QProgressBar>("ProgressBar")->value(), 0);
    // At rest the range ends at 100. A maximum of 0 would be Qt's busy bar, which moves without
    // showing an amount.
    QCOMPARE(control<QProgressBar>("ProgressBar")->maximum(), 100);

    auto *memo = control<QPlainTextEdit>("LogMemo");
    QVERIFY(memo->isReadOnly());
    // Read-only, but still a stop for the Tab key, which tabOrder() counts on.
    QVERIFY(memo->focusPolicy() & Qt::TabFocus);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // The log is painted in the button colour, the same one the edits take on while they are
    // locked.
    QCOMPARE(memo->palette().color(QPalette::Base), m_form->palette().color(QPalette::Button));
    QVERIFY(control<QLabel>("HomepageLabel")->font().underline());
    QCOMPARE(control<QLabel>("HomepageLabel")->cursor().shape(), Qt::PointingHandCursor);
}

// Checks the fixed size, the title bar buttons and the layout. Width times 623 divided by height
// must come within 2 of 494, which leaves room for rounding when the design is scaled: 741 by 935
// gives about 493.7 and passes.
void TestDownloadForm::windowIsFixedAndTextFits()
{
    // Equal minimum and maximum sizes leave nothing for the user to drag.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Proportions of the design are kept, and every captioned control fits its text.
    QVERIFY(qAbs(m_form->width() * 623.0 / m_form->height() - 494.0) < 2.0);
    for (QAbstractButton *button : m_form->findChildren<QAbstractButton *>()) {
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
        QVERIFY2(button->height() >= button->sizeHint().height(), qPrintable(button->objectName()));
    }
    // Looks at the direct children of the window and of the group boxes. Deeper widgets, such as
    // the viewport inside the log, are laid out by Qt and are left out.
    for (QWidget *widget : m_form->findChildren<QWidget *>()) {
        if (widget->parentWidget() == m_form.get() ||
            qobject_cast<QGroupBox *>(widget->parentWidget()))
            QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()),
                     qPrintable(widget->objectName()));
    }
}

void TestDownloadForm::programIconHasEverySize()
{
    const QIcon icon = programIcon();
    // Compares the number of sizes first, then each picture file by itself, as an icon could list
    // a size whose picture has other dimensions.
    QCOMPARE(icon.availableSizes().size(), ProgramIconSizes.size());
    for (const int size : ProgramIconSizes) {
        const QImage image(u":/icons/%1/shutterhoard.png"_s.arg(size));
        // A picture that cannot be loaded is a null image of size 0 by 0, so a missing file fails
        // here as well.
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.depth(), 32);
    }
}

void TestDownloadForm::tabOrder_data()
{
    QTest::addColumn<bool>("onlyCurrentPage");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("order");
    // The walk starts at URLEdit, which has the focus in a new window, so that name comes last,
    // when Tab has gone full circle. The Stop button is missing because it is disabled, and of the
    // two radio buttons Tab stops at the checked one.
    QTest::newRow("idle")
        << false << false
        << QStringList{u"FolderEdit"_s,        u"BrowseButton"_s,    u"AllPagesRadioButton"_s,
                       u"OverwriteCheckBox"_s, u"DetailsCheckBox"_s, u"VideosCheckBox"_s,
                       u"SignInComboBox"_s,    u"LogMemo"_s,         u"DownloadButton"_s,
                       u"CloseButton"_s,       u"URLEdit"_s};
    QTest::newRow("the chosen radio button only")
        << true << false
        << QStringList{
               u"FolderEdit"_s,        u"BrowseButton"_s,    u"OnlyCurrentPageRadioButton"_s,
               u"OverwriteCheckBox"_s, u"DetailsCheckBox"_s, u"VideosCheckBox"_s,
               u"SignInComboBox"_s,    u"LogMemo"_s,         u"DownloadButton"_s,
               u"CloseButton"_s,       u"URLEdit"_s};
    // With the inputs locked, just the Stop button and the log take the focus. The walk starts at
    // the log, so Tab goes to Stop, back to the log and to Stop again.
    QTest::newRow("while a job runs")
        << false << true << QStringList{u"StopButton"_s, u"LogMemo"_s, u"StopButton"_s};
}

void TestDownloadForm::tabOrder()
{
    QFETCH(bool, onlyCurrentPage);
    QFETCH(bool, running);
    QFETCH(QStringList, order);

    if (onlyCurrentPage)
        control<QRadioButton>("OnlyCurrentPageRadioButton")->setChecked(true);
    if (running) {
        m_form->setControlsEnabled(false);
        // Locking disables the edit that had the focus, so the focus is put on a known control
        // before the walk starts.
        control<QPlainTextEdit>("LogMemo")->setFocus(Qt::OtherFocusReason);
    }
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        // The key goes to the widget that has the focus now, so each step starts where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
    if (!running) {
        // Reaching an edit by Tab selects its whole text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto *folder = control<QLineEdit>("FolderEdit");
        QCOMPARE(QApplication::focusWidget(), folder);
        // New text is set and the selection removed, so that a selection found at the end must
        // come from arriving by Tab. Backtab leaves for URLEdit and Tab comes back.
        folder->setText(u"typed"_s);
        folder->deselect();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(folder->selectedText(), u"typed"_s);
    }
}

void TestDownloadForm::setControlsEnabledLocksAndUnlocks()
{
    // Expected colours are taken from the window's palette instead of being fixed values, so the
    // test holds under different desktop themes.
    const QColor window = m_form->palette().color(QPalette::Base);
    const QColor face = m_form->palette().color(QPalette::Button);
    const QList<QWidget *> inputs = {
        control<QWidget>("BrowseButton"),        control<QWidget>("CloseButton"),
        control<QWidget>("DownloadButton"),      control<QWidget>("URLEdit"),
        control<QWidget>("FolderEdit"),          control<QWidget>("OverwriteCheckBox"),
        control<QWidget>("AllPagesRadioButton"), control<QWidget>("OnlyCurrentPageRadioButton"),
        control<QWidget>("DetailsCheckBox"),     control<QWidget>("VideosCheckBox"),
        control<QWidget>("SignInComboBox")};
    // Each state is set twice in a row, because a repeated call must leave the same result as the
    // first one.
    for (bool enabled : {false, false, true, true}) {
        m_form->setControlsEnabled(enabled);
        for (QWidget *input : inputs)
            QCOMPARE(input->isEnabled(), enabled);
        // The Stop button goes the opposite way to the inputs: it can be pressed exactly while
        // they are locked.
        QCOMPARE(control<QWidget>("StopButton")->isEnabled(), !enabled);
        for (const char *edit : {"URLEdit", "FolderEdit"})
            QCOMPARE(control<QWidget>(edit)->palette().color(QPalette::Base),
                     enabled ? window : face);
        // The homepage link and the log stay usable in both states.
        QVERIFY(control<QWidget>("HomepageLabel")->isEnabled());
        QVERIFY(control<QWidget>("LogMemo")->isEnabled());
    }
}

void TestDownloadForm::addLogAppendsLines()
{
    // An empty string counts as a line as well, so these four calls must give four line breaks.
    m_form->addLog(QString());
    m_form->addLog(u"two"_s);
    m_form->addLog(QString());
    m_form->addLog(u"four"_s);
    // Retried instead of compared once, because new lines reach the log in batches from the event
    // loop and not during addLog().
    QTRY_COMPARE(logLines(), (QStringList{QString(), u"two"_s, QString(), u"four"_s}));
    QCOMPARE(control<QPlainTextEdit>("LogMemo")->toPlainText(), u"\ntwo\n\nfour\n"_s);
    // A burst of lines is painted once, then shown to its last line.
    for (int line = 0; line < 200; ++line)
        m_form->addLog(u"line %1"_s.arg(line));
    QTRY_COMPARE(logLines().last(), u"line 199"_s);
    const QScrollBar *scroll = control<QPlainTextEdit>("LogMemo")->verticalScrollBar();
    // The check for a maximum above 0 makes sure the text is longer than the view. Otherwise 0
    // would equal 0 and the test would pass without scrolling.
    QTRY_VERIFY(scroll->maximum() > 0 && scroll->value() == scroll->maximum());
    m_form->clearLog();
    // No event loop runs between the two calls, so clearLog() has to take effect at once.
    QVERIFY(logLines().isEmpty());
}

// A photo's line and count, given many times in one go, reach the screen as one insert and one
// title with the latest numbers.
void TestDownloadForm::burstIsShownInOneBatch()
{
    QStringList titles;
    connect(m_form.get(), &QWidget::windowTitleChanged, m_form.get(),
            [&titles](const QString &title) { titles.append(title); });
    QSignalSpy inserts(control<QPlainTextEdit>("LogMemo")->document(),
                       &QTextDocument::contentsChange);
    // Nothing in this loop returns to the event loop, so all 999 updates pile up and have to come
    // out together later.
    for (int photo = 1; photo <= 999; ++photo) {
        m_form->addLog(u"Downloading photo (%1)"_s.arg(photo));
        m_form->showPhotos(photo, 999);
    }
    QTRY_VERIFY(!titles.isEmpty());
    QCOMPARE(titles, QStringList{u"999 of 999 photos \u2014 Shutterhoard"_s});
    // Read without another wait, so the lines must have been shown by the time the title changed.
    QCOMPARE(logLines().size(), 999);
    QCOMPARE(logLines().last(), u"Downloading photo (999)"_s);
    // One change of the document for 999 lines; a log that inserted line by line would give 999.
    QCOMPARE(inserts.size(), 1);
}

// When the job ends, its last line and count are on screen at once, then the title at rest.
void TestDownloadForm::jobEndShowsTheLatestAtOnce()
{
    QStringList titles;
    connect(m_form.get(), &QWidget::windowTitleChanged, m_form.get(),
            [&titles](const QString &title) { titles.append(title); });
    // The calls stand in for a short job. No event loop runs before the plain comparisons below,
    // so jobEnded() itself has to show the waiting line and count.
    m_form->jobStarted();
    m_form->showPhotos(5, 9);
    m_form->addLog(u"Done"_s);
    m_form->jobEnded();
    QCOMPARE(titles, (QStringList{u"5 of 9 photos \u2014 Shutterhoard"_s, u"Shutterhoard"_s}));
    QCOMPARE(logLines(), QStringList{u"Done"_s});
    QVERIFY(control<QWidget>("DownloadButton")->isEnabled());
}

void TestDownloadForm::enterPressesTheFocusedButtonOnly()
{
    // The address names no user, so pressing Download is refused with a message box. That makes
    // each press countable without a job being run.
    control<QLineEdit>("URLEdit")->setText(site(u"photos/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    ModalAnswerer answerer;
    // Return and Escape are sent to an edit, where a dialog with a default or a cancel button
    // would react.
    QTest::keyClick(control<QLineEdit>("URLEdit"), Qt::Key_Return);
    QTest::keyClick(control<QLineEdit>("URLEdit"), Qt::Key_Escape);
    QVERIFY2(answerer.texts().isEmpty(), "no default and no cancel button");
    auto *download = control<QPushButton>("DownloadButton");
    download->setFocus(Qt::TabFocusReason);
    // Return is the key of the main block and Enter the one of the number pad; each must press the
    // button.
    QTest::keyClick(download, Qt::Key_Return);
    QTest::keyClick(download, Qt::Key_Enter);
    // No wait is needed, as the box is shown and answered while the key press is still being
    // handled.
    QCOMPARE(answerer.texts().size(), 2);
    QVERIFY(answerer.texts()[0].startsWith(u"Please input a Flickr URL."_s));
    QVERIFY(m_form->isVisible());
    auto *close = control<QPushButton>("CloseButton");
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    QVERIFY(!m_form->isVisible());
}

void TestDownloadForm::overwriteQuestionHasFiveAnswers_data()
{
    QTest::addColumn<int>("button"); // in the order the box shows them
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("Yes") << 0 << MessageAnswer::Yes;
    QTest::newRow("Yes to All") << 1 << MessageAnswer::YesToAll;
    QTest::newRow("No") << 2 << MessageAnswer::No;
    QTest::newRow("No to All") << 3 << MessageAnswer::NoToAll;
    QTest::newRow("Cancel") << 4 << MessageAnswer::Cancel;
}

void TestDownloadForm::overwriteQuestionHasFiveAnswers()
{
    QFETCH(int, button);
    QFETCH(MessageAnswer, answer);
    QStringList shown;
    // Plays the user: notes the button texts from left to right, then presses the one this row
    // asks for with the keyboard.
    const OnModal clicker([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QList<QAbstractButton *> buttons = box->buttons();
        // Sorted by position on the screen, because the order of buttons() need not be the order
        // in which the style lays them out.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        // The "&" marks the shortcut letter and is taken out, so that the texts compare plainly.
        for (QAbstractButton *each : buttons)
            shown.append(each->text().remove(u'&'));
        buttons.value(button)->setFocus();
        QTest::keyClick(buttons.value(button), Qt::Key_Return); // Enter presses the focused one
    });
    // Stays without a value until the callback runs, which tells "not answered yet" apart from
    // each of the five answers.
    std::optional<MessageAnswer> given;
    m_form->ask(u"The file \"1_aa.jpg\" already exists."_s,
                [&given](MessageAnswer answered) { given = answered; });
    QVERIFY(!given); // shown once the caller's event is over
    QTRY_VERIFY(given);
    QCOMPARE(shown, (QStringList{u"Yes"_s, u"Yes to All"_s, u"No"_s, u"No to All"_s, u"Cancel"_s}));
    QCOMPARE(*given, answer);
}

void TestDownloadForm::focusReasonDecidesTheSelection_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("selectsAll");
    QTest::newRow("tab") << Qt::TabFocusReason << true;
    QTest::newRow("backtab") << Qt::BacktabFocusReason << true;
    QTest::newRow("activation") << Qt::ActiveWindowFocusReason << true;
    // A mouse click sets its own cursor position. Coming back from the context menu must keep the
    // selection too, or Copy would act on the whole text instead of the chosen word.
    QTest::newRow("mouse") << Qt::MouseFocusReason << false;
    QTest::newRow("back from the context menu") << Qt::PopupFocusReason << false;
}

void TestDownloadForm::focusReasonDecidesTheSelection()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, selectsAll);
    auto *folder = control<QLineEdit>("FolderEdit");
    folder->setText(u"/home/someone/photos"_s);
    // Takes the focus away from the edit first, so that the event sent below is a real change from
    // unfocused to focused.
    control<QPushButton>("BrowseButton")->setFocus(Qt::OtherFocusReason);
    // Start 6 skips "/home/" and length 7 covers the word.
    folder->setSelection(6, 7); // "someone", as a right-click selects a word
    // The event is made by hand because the reason it carries is what the row tests; setFocus()
    // alone would not bring every case through the same path.
    QFocusEvent focusIn(QEvent::FocusIn, reason);
    QApplication::sendEvent(folder, &focusIn);
    QCOMPARE(folder->selectedText(), selectsAll ? folder->text() : u"someone"_s);
}

void TestDownloadForm::editsTakeTextOfAnyLength()
{
    // QLineEdit cuts text at 32767 characters unless its limit is raised. Both lengths used here,
    // over 100000 and 40000, lie above that.
    const QString address = site(u"photos/"_s) + QString(100000, u'x');
    control<QLineEdit>("URLEdit")->setText(address);
    QCOMPARE(control<QLineEdit>("URLEdit")->text(), address);
    control<QLineEdit>("FolderEdit")->setText(QString(40000, u'f'));
    QCOMPARE(control<QLineEdit>("FolderEdit")->text().size(), 40000);
}

void TestDownloadForm::barIsAtRestAfterAJob()
{
    // The first transfer fails before any length is known: the bar showed busy meanwhile.
    m_server.stall("/photos/someone/");
    control<QLineEdit>("URLEdit")->setText(site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    auto *bar = control<QProgressBar>("ProgressBar");
    ModalAnswerer answerer;
    // Set up before the click and kept over the Stop, since the test has to act in the middle of
    // the job and cannot use download().
    QSignalSpy finished(m_form.get(), &DownloadWindow::jobFinished);
    click("DownloadButton");
    QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 0, 20000); // busy while the read stalls
    click("StopButton");
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // A maximum left at 0 would keep the bar moving although no job runs any more.
    QCOMPARE_GT(bar->maximum(), 0);
    QCOMPARE(bar->value(), 0);
}

void TestDownloadForm::barShowsTheJob_data()
{
    QTest::addColumn<qint64>("ended");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("transfers");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    // Without a count there is no end to measure against, so the maximum is 0, which Qt shows as a
    // busy bar.
    QTest::newRow("count unknown: busy")
        << qint64(0) << qint64(-1) << qint64(10) << qint64(20) << 1 << 0 << 0;
    // Each photo is worth 1000 steps, so four photos make a maximum of 4000.
    QTest::newRow("none ended, none under way")
        << qint64(0) << qint64(4) << qint64(0) << qint64(-1) << 0 << 0 << 4000;
    // The ended photo gives 1000. The two under way have 50 of 100 bytes and add 2 * 1000 * 50 /
    // 100 = 1000, which makes 2000 of 4000.
    QTest::newRow("one ended, two half way")
        << qint64(1) << qint64(4) << qint64(50) << qint64(100) << 2 << 2000 << 4000;
    // With the total unknown, the 50 bytes cannot be turned into a share, so just the 1000 steps
    // of the ended photo remain.
    QTest::newRow("bytes of an unknown total add nothing")
        << qint64(1) << qint64(4) << qint64(50) << qint64(-1) << 2 << 1000 << 4000;
    // Four ended photos already fill the 4000 steps. The complete transfer would add another 1000,
    // so the position has to be capped.
    QTest::newRow("never past the end")
        << qint64(4) << qint64(4) << qint64(100) << qint64(100) << 1 << 4000 << 4000;
    // The count of 10000000 at 1000 steps each makes 10000000000, more than an int holds. The
    // divisor is 10000000000 / 2147483647 + 1 = 5, which gives a maximum of 2000000000 and, for
    // 500000 ended, a position of 100000000. Dividing both keeps their ratio.
    QTest::newRow("a million photos, scaled alike")
        << qint64(500000) << qint64(10000000) << qint64(0) << qint64(-1) << 0
        << int(500000000LL / (10000000000LL / 2147483647 + 1))
        << int(10000000000LL / (10000000000LL / 2147483647 + 1));
}

void TestDownloadForm::barShowsTheJob()
{
    QFETCH(qint64, ended);
    QFETCH(qint64, count);
    QFETCH(qint64, received);
    QFETCH(qint64, expected);
    QFETCH(int, transfers);
    QFETCH(int, position);
    QFETCH(int, maximum);
    QCOMPARE(jobBarValues(ended, count, received, expected, transfers),
             std::make_pair(position, maximum));
}

void TestDownloadForm::barScalesLargeAmountsAlike_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("maximum");
    QTest::newRow("fits") << qint64(5) << qint64(10) << 5 << 10;
    // A total of 0 and an unknown one, given as -1, both lead to a maximum of 0. The received
    // amount is passed on unchanged.
    QTest::newRow("zero total") << qint64(7) << qint64(0) << 7 << 0;
    QTest::newRow("unknown total is busy") << qint64(7) << qint64(-1) << 7 << 0;
    // The largest int itself still goes through without scaling.
    QTest::newRow("int limit fits") << qint64(INT_MAX) << qint64(INT_MAX) << INT_MAX << INT_MAX;
    // 6000000000 does not fit an int, so both amounts are divided by 3, and the bar still stands
    // at one half.
    QTest::newRow("6 GB, half done")
        << qint64(3000000000) << qint64(6000000000) << 1000000000 << 2000000000;
}

void TestDownloadForm::barScalesLargeAmountsAlike()
{
    QFETCH(qint64, received);
    QFETCH(qint64, expected);
    QFETCH(int, position);
    QFETCH(int, maximum);
    QCOMPARE(barValues(received, expected), std::make_pair(position, maximum));
}

void TestDownloadForm::closeRefusedWhileRunningGrantedAfterStop()
{
    // Puts the window into its running state without starting a job in the service.
    m_form->setControlsEnabled(false);
    // close() returns false when the window refuses the close event.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    // With no job behind it, Stop must unlock the window within the click itself, as the checks
    // that follow do not wait.
    click("StopButton");
    QVERIFY(control<QWidget>("CloseButton")->isEnabled());
    QVERIFY(!control<QWidget>("StopButton")->isEnabled());
    QCOMPARE(control<QWidget>("URLEdit")->palette().color(QPalette::Base),
             m_form->palette().color(QPalette::Base));
    click("CloseButton");
    QVERIFY(!m_form->isVisible());
}

void TestDownloadForm::refusedRequestShowsItsMessage()
{
    // Gives the log a line that the refused request must leave alone; a job that really starts
    // would replace the old log.
    m_form->addLog(u"previous job"_s);
    ModalAnswerer answerer;
    click("DownloadButton"); // the initial text counts as no address
    QCOMPARE(answerer.texts().size(), 1);
    QVERIFY(answerer.texts()[0].startsWith(u"Please input a Flickr URL."_s));
    QTRY_COMPARE(logLines(), QStringList{u"previous job"_s});
    QVERIFY(control<QWidget>("DownloadButton")->isEnabled());
}

void TestDownloadForm::wholeJobThroughTheWindow()
{
    // The page shows 1_aa_m.jpg, while the server has a route for 1_aa_o.jpg, so the job has to
    // ask for another size than the one it found. The saved file is 1_aa.jpg, without the letter
    // for the size.
    const QString photo = site(u"live/1_aa_m.jpg"_s);
    m_server.serve("/photos/someone/", "<meta property=\"og:url\" content=\"" +
                                           site(u"photos/someone"_s).toUtf8() +
                                           "\">\n<div data-photo-owner=\"x\"><img src=\"" +
                                           photo.toUtf8() + "\"></div>\n");
    // The 4 bytes taken off here are those that jpeg() puts around the content, so the saved file
    // must have exactly 20000.
    m_server.serve("/live/1_aa_o.jpg", jpeg(QByteArray(20000 - 4, 'j')));
    // The two spaces in front must be trimmed, both for the request and in the edit, which is
    // compared without them after the job.
    control<QLineEdit>("URLEdit")->setText(u"  "_s + site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(QDir::toNativeSeparators(m_folder.path()));
    QStringList titles;
    connect(m_form.get(), &QWidget::windowTitleChanged, m_form.get(),
            [&titles](const QString &title) { titles.append(title); });
    ModalAnswerer answerer;
    download();
    QVERIFY(answerer.texts().isEmpty());
    // The program's name once, last, as the desktop shows it. The count is shown in batches, so
    // "0 of 1" may have been overtaken before it was shown; the last count always is.
    QVERIFY(titles.size() == 2 || titles.size() == 3);
    if (titles.size() == 3)
        QCOMPARE(titles.first(), u"0 of 1 photos \u2014 Shutterhoard"_s);
    // The last two titles are the same whether two or three were recorded: the full count, then
    // the name alone.
    QCOMPARE(titles.mid(titles.size() - 2),
             (QStringList{u"1 of 1 photos \u2014 Shutterhoard"_s, u"Shutterhoard"_s}));
    QCOMPARE(logLines(),
             (QStringList{u"Reading Flickr URL"_s, u"Downloading photo (1_aa)"_s, u"Done"_s}));
    QCOMPARE(control<QLineEdit>("URLEdit")->text(), site(u"photos/someone/"_s));
    // The job adds the closing separator to the folder, and the edit shows it afterwards.
    QCOMPARE(control<QLineEdit>("FolderEdit")->text(),
             QDir::toNativeSeparators(m_folder.path()) + QDir::separator());
    QCOMPARE(QFileInfo(m_folder.filePath(u"1_aa.jpg"_s)).size(), 20000);
    // The bar shows the job: its one photo ended.
    QTRY_COMPARE(control<QProgressBar>("ProgressBar")->value(), 1000);
    // A job of one photo has 1000 steps, and the bar stays full after the end instead of going
    // back to 0.
    QCOMPARE(control<QProgressBar>("ProgressBar")->maximum(), 1000);
    QVERIFY(control<QWidget>("DownloadButton")->isEnabled());
    QVERIFY(!control<QWidget>("StopButton")->isEnabled());
    // The folder is shared: videosBoxUntickedLeavesThemOut() saves a file of the same name and
    // expects an empty folder at its end.
    QVERIFY(QFile::remove(m_folder.filePath(u"1_aa.jpg"_s)));
}

void TestDownloadForm::signInWithTheChosenBrowser_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("message"); // empty: the job runs
    QTest::newRow("nobody") << u"Nobody"_s << QString();
    QTest::newRow("Firefox's sign-in") << u"Firefox"_s << QString();
    QTest::newRow("a browser without the site's cookies: refused before the job")
        << u"Chromium"_s
        << u"Cannot read the sign-in from \""_s + m_home.path() +
               u"/.config/chromium/Default/Cookies\"."_s;
}

void TestDownloadForm::signInWithTheChosenBrowser()
{
    QFETCH(QString, browser);
    QFETCH(QString, message);
    // The page has no photos, so a job that runs also ends with a message box. That is why each
    // row, refused or not, waits for one text.
    m_server.serve("/photos/someone/", "<p>no photos</p>\n");
    control<QLineEdit>("URLEdit")->setText(site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    control<QComboBox>("SignInComboBox")->setCurrentText(browser);
    ModalAnswerer answerer;
    // A refused request starts no job, so jobFinished would not come and download() would wait
    // until its timeout.
    if (message.isEmpty())
        download();
    else
        click("DownloadButton");
    QTRY_COMPARE(answerer.texts().size(), 1);
    if (!message.isEmpty()) {
        QCOMPARE(answerer.texts(), QStringList{message});
        // No request at all has reached the server, which shows that the sign-in is read before
        // the job starts.
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(logLines().isEmpty());
        return;
    }
    // Already the first request, the one for the page, has to carry the cookie from the Firefox
    // profile. For Nobody the header has to be empty.
    QCOMPARE(m_server.requests().first().headers.value("cookie"),
             browser == u"Firefox" ? QByteArray("cookie_session=s3cr3t-session") : QByteArray());
}

void TestDownloadForm::videosBoxUntickedLeavesThemOut()
{
    using namespace Shutterhoard::Testing;
    SitePhoto photo{u"1"_s, u"aa"_s, u"l"_s};
    SitePhoto video{u"2"_s, u"bb"_s, u"l"_s};
    video.media = u"video"_s;
    // Cuts "http:" from the front and the slash from the end, which leaves two slashes, host and
    // port: the form without a scheme that the page helpers are given.
    const QString host = site().mid(int(qstrlen("http:"))).chopped(1);
    // The video is listed in the page as well as in its model, so the job does see it and has to
    // leave it out by the setting.
    m_server.serve("/photos/someone/", galleryPage(host, site(u"photos/someone"_s), {photo, video},
                                                   photosModel(host, {photo, video})));
    // Just the photo's picture gets a route here; none is set up for the video.
    m_server.serve(sizePath(photo, u"l"_s).toUtf8(), jpeg("the photo"));
    control<QCheckBox>("VideosCheckBox")->setChecked(false);
    control<QRadioButton>("OnlyCurrentPageRadioButton")->setChecked(true);
    control<QLineEdit>("URLEdit")->setText(site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    ModalAnswerer answerer;
    download();
    // Left out by choice, it is no failure, but not saved either.
    QCOMPARE(logLines(),
             (QStringList{u"Reading Flickr URL"_s, u"Downloading photo (1_aa)"_s,
                          u"Left out 1 video."_s, u"Saved 1 of 2 photos."_s, u"Done"_s}));
    QVERIFY(QFile::remove(m_folder.filePath(u"1_aa.jpg"_s)));
    // With the photo removed the folder must be empty, so nothing of the video was saved. This
    // also needs earlier tests to have removed their files.
    QVERIFY(QDir(m_folder.path()).isEmpty());
}

void TestDownloadForm::stopDuringStalledTransferUnlocksAtOnce()
{
    m_server.stall("/photos/someone/");
    control<QLineEdit>("URLEdit")->setText(site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    bool unlockedAtOnce = false;
    QObject duringTheRead;
    // Set up before download(), which does not return until the job has ended. The click therefore
    // comes from the event loop that download() runs.
    onceAsked(m_server, "/photos/someone/", duringTheRead, [&] {
        click("StopButton");
        // Read in the same call as the click, before other events can run, so the unlocking cannot
        // have waited for the transfer to end.
        unlockedAtOnce = control<QWidget>("DownloadButton")->isEnabled() &&
                         control<QWidget>("URLEdit")->isEnabled();
    });
    ModalAnswerer answerer;
    download();
    QVERIFY(unlockedAtOnce);
    QVERIFY(answerer.texts().isEmpty()); // a Stop is no error
    // The stopped job ends without a "Done" line, yet it still reports jobFinished, which
    // download() waits for.
    QCOMPARE(logLines(), QStringList{u"Reading Flickr URL"_s});
    QVERIFY(control<QWidget>("CloseButton")->isEnabled());
}

void TestDownloadForm::downloadPressedAfterStopRunsAfterTheStoppedJob()
{
    const QByteArray page = "<div data-photo-owner=\"x\"><img src=\"" +
                            site(u"live/2_bb_m.jpg"_s).toUtf8() + "\"></div>\n";
    m_server.serve("/photos/someone/", page);
    // The first job is held at its photo, so that Stop and the second press both fall into a
    // running transfer.
    m_server.stall("/live/2_bb_o.jpg");
    control<QLineEdit>("URLEdit")->setText(site(u"photos/someone/"_s));
    control<QLineEdit>("FolderEdit")->setText(m_folder.path());
    control<QRadioButton>("OnlyCurrentPageRadioButton")->setChecked(true);
    QStringList logAfterSecondPress;
    QObject duringThePhoto;
    onceAsked(m_server, "/live/2_bb_o.jpg", duringThePhoto, [&] {
        click("StopButton");
        // The route is replaced between the two presses: the stopped job keeps its stalled
        // request, while the second job gets the photo.
        m_server.serve("/live/2_bb_o.jpg", jpeg("photo"));
        click("DownloadButton");
        // Copied right after the press. The log still shows the lines of the stopped job, so the
        // new one has not started yet.
        logAfterSecondPress = logLines();
    });
    // Pressed once here and once in the action above; the two ends waited for are those of the
    // stopped job and of the held one.
    download(2);
    // The second press was held; its job ran only after the stopped one had ended.
    QCOMPARE(logAfterSecondPress,
             (QStringList{u"Reading Flickr URL"_s, u"Downloading photo (2_bb)"_s}));
    // The lines stand here once although two jobs ran, because the second job started with an
    // empty log.
    QCOMPARE(logLines(),
             (QStringList{u"Reading Flickr URL"_s, u"Downloading photo (2_bb)"_s, u"Done"_s}));
    // The page was read twice, which shows that the second job did its own reading.
    QCOMPARE(m_server.requestedPaths().count("/photos/someone/"), 2);
    QVERIFY(QFile::remove(m_folder.filePath(u"2_bb.jpg"_s)));
}

void TestDownloadForm::homepageOpensAlsoDuringAJob()
{
    UrlCatcher catcher;
    // Sends https addresses to the catcher instead of the desktop, so no browser opens during the
    // test.
    QDesktopServices::setUrlHandler(u"https"_s, &catcher, "open");
    auto *label = control<QLabel>("HomepageLabel");
    QTest::mouseClick(label, Qt::LeftButton);
    // Locks the window as during a job; the second click must still open the page.
    m_form->setControlsEnabled(false);
    QTest::mouseClick(label, Qt::LeftButton);
    // Taken back before the comparison, which may return early, and before the catcher goes out of
    // scope, so that Qt does not keep a handler that is gone.
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QCOMPARE(catcher.opened,
             (QList<QUrl>{QUrl(u"https://home.example/"_s), QUrl(u"https://home.example/"_s)}));
}

void TestDownloadForm::browseStartsAtAnExistingFolder()
{
    QTemporaryDir chosen;
    // The folder is given with a closing separator, the form in which a finished job leaves it in
    // the edit.
    const QString start = QDir::toNativeSeparators(m_folder.path()) + QDir::separator();
    control<QLineEdit>("FolderEdit")->setText(start);
    QString openedAt;
    const OnModal chooser([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Noted before the folder is changed below, so it is the one the dialog opened at.
        openedAt = dialog->directory().absolutePath();
        QCOMPARE(dialog->windowTitle(), u"Select a output folder"_s);
        dialog->setDirectory(chosen.path());
        // accept() is public in QDialog but protected in QFileDialog. Going through the base class
        // makes the call possible, and as the method is virtual, the file dialog's own version
        // runs.
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    click("BrowseButton");
    // Compared without waiting, as the dialog opens and closes while the click is still being
    // handled.
    QCOMPARE(openedAt, QDir(m_folder.path()).absolutePath());
    QCOMPARE(control<QLineEdit>("FolderEdit")->text(), QDir::toNativeSeparators(chosen.path()));
}

void TestDownloadForm::browseCancelKeepsText()
{
    // The text names no existing folder, so the dialog has nowhere to start from; cancelling must
    // still bring back the text as typed.
    control<QLineEdit>("FolderEdit")->setText(u"no such folder"_s);
    const OnModal canceller([](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            dialog->reject();
    });
    click("BrowseButton");
    QCOMPARE(control<QLineEdit>("FolderEdit")->text(), u"no such folder"_s);
}

QTEST_MAIN(TestDownloadForm)
#include "tst_DownloadForm.moc"
