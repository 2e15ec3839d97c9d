// The window as it stands after start-up: the form, its texts and initial states, the icon and
// the fonts, and that the message-box seam shows the same box as QMessageBox itself.
#include "App.h"
#include "MessageBoxDialogs.h"
#include "support/TestPlatform.h"
#include "support/window_QtPrinters.h"
#include "support/window_ScriptedDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QRawFont>
#include <QResource>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the main window without logging in and compares it with a table of what the form must
// contain. makeWindow() supplies a window whose notices are recorded instead of shown, and
// widgetTable() supplies the expected widgets for the tests on place, order, fonts and text room.
// The font tests measure real glyphs, so they depend on the faces installed and are skipped under
// Wine. The last test swaps in the real message boxes and closes one from a timer.
const QString usageText = QString::fromUtf8(
    "使用说明:\n"
    "①首先粘贴cookie至下方输入框，点击确认\n"
    "\n"
    "②单次最多只能获取50个UP，如果数量较多可以分次取关\n"
    "\n"
    "③页面跳转会使前一页已勾选项失效");

// The window owns the dialogs and `boxes` merely looks at them, so the pointer is good for as long
// as `window` lives.
struct StartWindow {
    ScriptedDialogs* boxes;
    std::unique_ptr<Main> window;
};

StartWindow makeWindow()
{
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Taken before the move below, which leaves `dialogs` empty.
    ScriptedDialogs* boxes = dialogs.get();
    return {boxes, std::make_unique<Main>(ServiceSettings::compiledIn(), std::move(dialogs))};
}

// Unset point size: the widget shows the window's size.
constexpr int windowSize = -1;

// What one widget of the form must look like. `name` is its object name, and `member` reaches the
// same widget through the window's own pointer, so a test can check that both lead to one object.
struct WidgetRow {
    const char* name;
    const char* className;
    QRect geometry;
    // Whether the widget was given a font of its own or inherits the window's. tableWidget shows
    // Arial like the window and still has its own, so the family alone could not tell.
    bool ownFont;
    const char* family;  // the family the widget shows
    int pointSize;       // windowSize: the window's
    std::function<QWidget*(Main&)> member;
};

// The rows stand in the order in which the form creates its widgets, and a test compares that
// order. A new widget has to be entered at its place and not just at the end.
const std::vector<WidgetRow>& widgetTable()
{
    // Built on the first call and kept, so the reference handed out stays valid for the whole run.
    static const std::vector<WidgetRow> rows = {
        {"treeWidget", "QTreeWidget", {10, 40, 131, 241}, true, "小米兰亭", windowSize, [](Main& w) -> QWidget* { return w.treeWidget; }},
        {"pushButton", "QPushButton", {450, 250, 71, 31}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton; }},
        {"label", "QLabel", {40, 10, 71, 21}, true, "小米兰亭", 12, [](Main& w) -> QWidget* { return w.label; }},
        {"pushButton_2", "QPushButton", {150, 40, 61, 23}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_2; }},
        {"label_2", "QLabel", {300, 10, 71, 21}, true, "小米兰亭", 12, [](Main& w) -> QWidget* { return w.label_2; }},
        {"lineEdit", "QLineEdit", {60, 300, 381, 20}, true, "Arial", 10, [](Main& w) -> QWidget* { return w.lineEdit; }},
        {"pushButton_3", "QPushButton", {450, 300, 71, 21}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_3; }},
        {"tableWidget", "QTableWidget", {220, 40, 221, 241}, true, "Arial", windowSize, [](Main& w) -> QWidget* { return w.tableWidget; }},
        {"label_3", "QLabel", {10, 300, 41, 21}, true, "小米兰亭", windowSize, [](Main& w) -> QWidget* { return w.label_3; }},
        {"pushButton_4", "QPushButton", {450, 170, 71, 31}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_4; }},
        {"pushButton_5", "QPushButton", {450, 210, 71, 31}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_5; }},
        {"label_4", "QLabel", {150, 70, 71, 211}, true, "宋体", 8, [](Main& w) -> QWidget* { return w.label_4; }},
        {"label_5", "QLabel", {450, 40, 71, 71}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.label_5; }},
        {"pushButton_6", "QPushButton", {450, 141, 71, 20}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_6; }},
        {"pushButton_7", "QPushButton", {450, 120, 71, 20}, false, "Arial", windowSize, [](Main& w) -> QWidget* { return w.pushButton_7; }},
    };
    return rows;
}

TEST(WindowStart, EveryWidgetOfTheFormHasItsNameClassPlaceAndFont)
{
    auto [boxes, window] = makeWindow();
    // Read from the window instead of written down, because it follows the application's default
    // size, which differs between platforms. Rows marked windowSize are compared with it, while
    // the label row, for one, must have 12.
    const int windowPointSize = window->font().pointSize();
    for (const WidgetRow& row : widgetTable()) {
        SCOPED_TRACE(row.name);
        // Limited to direct children, so a widget of the same name deeper inside another one does
        // not count.
        QWidget* widget = window->findChild<QWidget*>(QString::fromUtf8(row.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(row.member(*window), widget);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->geometry(), row.geometry);
        // Qt sets this attribute when a font is assigned to the widget itself, not when one is
        // inherited.
        EXPECT_EQ(widget->testAttribute(Qt::WA_SetFont), row.ownFont);
        EXPECT_EQ(widget->font().family(), QString::fromUtf8(row.family));
        EXPECT_EQ(widget->font().pointSize(), row.pointSize == windowSize ? windowPointSize : row.pointSize);
    }
}

// In Qt the order of creation is also the default order for the Tab key and for stacking, where a
// later sibling lies on top. Reordering the form would therefore change behaviour without changing
// any position.
TEST(WindowStart, WidgetsAreCreatedInTableOrderDirectlyOnTheWindow)
{
    auto [boxes, window] = makeWindow();
    QStringList expected;
    for (const WidgetRow& row : widgetTable())
        expected << QString::fromUtf8(row.name);
    QStringList created;
    // children() lists objects in the order they were added. The window has children besides the
    // form's widgets, so names outside the table are passed over.
    for (QObject* child : window->children())
        if (expected.contains(child->objectName()))
            created << child->objectName();
    EXPECT_EQ(created, expected);
    // The widgets lie on the main window at fixed coordinates, without a central widget. The bars
    // are looked up with menuWidget() and findChild() because QMainWindow's menuBar() and
    // statusBar() would create what they are asked for.
    EXPECT_EQ(window->centralWidget(), nullptr);
    EXPECT_EQ(window->menuWidget(), nullptr);
    EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(window->findChild<QToolBar*>(), nullptr);
}

// Equal minimum and maximum sizes are what fix the window.
TEST(WindowStart, WindowIsFixedAtItsSizeWithItsNameFontTitleAndIcon)
{
    auto [boxes, window] = makeWindow();
    EXPECT_EQ(window->objectName(), QStringLiteral("Form"));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->size(), QSize(537, 340));
    EXPECT_EQ(window->minimumSize(), QSize(537, 340));
    EXPECT_EQ(window->maximumSize(), QSize(537, 340));
    EXPECT_EQ(window->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Tavo批量取关")));
    // Something must follow the name in the title. The test leaves open what it is, so that text
    // can change without touching this line.
    EXPECT_GT(window->windowTitle().size(), QStringLiteral("Tavo批量取关").size());
    EXPECT_FALSE(window->windowIcon().isNull());

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Tried on the visible window, where a size of 800 x 600 must be held back to the fixed 537 x
    // 340.
    window->resize(800, 600);
    EXPECT_EQ(window->size(), QSize(537, 340));
}

// The numbers in the button names say nothing about their use, so the texts here are the quickest
// guide: 4 and 5 tick and untick all rows, 6 goes forward and 7 goes back.
TEST(WindowStart, TextsAreThoseOfTheForm)
{
    auto [boxes, window] = makeWindow();
    EXPECT_EQ(window->treeWidget->headerItem()->text(0), QStringLiteral("分组列表"));
    EXPECT_EQ(window->pushButton->text(), QStringLiteral("一键取关"));
    EXPECT_EQ(window->label->text(), QStringLiteral("分组列表"));
    EXPECT_EQ(window->pushButton_2->text(), QStringLiteral("获取 =>"));
    EXPECT_EQ(window->label_2->text(), QStringLiteral("UP主列表"));
    EXPECT_EQ(window->pushButton_3->text(), QStringLiteral("确认"));
    EXPECT_EQ(window->label_3->text(), QStringLiteral("cookie:"));
    EXPECT_EQ(window->pushButton_4->text(), QStringLiteral("全选"));
    EXPECT_EQ(window->pushButton_5->text(), QStringLiteral("取消全选"));
    EXPECT_EQ(window->label_4->text(), usageText);
    EXPECT_EQ(window->pushButton_6->text(), QStringLiteral("下一页"));
    EXPECT_EQ(window->pushButton_7->text(), QStringLiteral("上一页"));
    EXPECT_TRUE(window->lineEdit->text().isEmpty());
    EXPECT_TRUE(window->label_5->text().isEmpty());
}

// Rows are chosen by their check boxes alone, so the table's own editing, selection and focus are
// switched off. Before a group is opened it has no columns either, which other tests use as the
// sign that nothing was loaded.
TEST(WindowStart, ViewsStartEmptyAndTheTableCanNeitherBeEditedNorSelectedNorFocused)
{
    auto [boxes, window] = makeWindow();
    EXPECT_EQ(window->treeWidget->columnCount(), 1);
    EXPECT_EQ(window->treeWidget->topLevelItemCount(), 0);
    EXPECT_EQ(window->tableWidget->columnCount(), 0);
    EXPECT_EQ(window->tableWidget->rowCount(), 0);
    EXPECT_EQ(window->tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(window->tableWidget->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(window->tableWidget->focusPolicy(), Qt::NoFocus);
    // A cookie gives access to the account, so the field shows placeholders instead of what was
    // pasted.
    EXPECT_EQ(window->lineEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->label_4->focusPolicy(), Qt::WheelFocus);
    EXPECT_EQ(window->label_4->textFormat(), Qt::AutoText);
    EXPECT_TRUE(window->label_4->wordWrap());
    EXPECT_TRUE(window->label_5->pixmap(Qt::ReturnByValue).isNull());

    const SessionState& session = window->session();
    EXPECT_TRUE(session.cookie.empty());
    EXPECT_TRUE(session.userid.empty());
    EXPECT_TRUE(session.tagData.empty());
    EXPECT_EQ(session.tagid, 0);
    // Page 0 means that no group has been opened yet, since opening one starts at 1. The tagid
    // cannot tell this, as 0 can also be left by an opening that failed.
    EXPECT_EQ(session.page, 0);
}

// The other five act on a loaded page, and there is none yet. The two enabled ones are where a
// user begins: confirming a cookie and fetching a group.
TEST(WindowStart, OnlyFetchAndConfirmAreEnabledAndTheOthersIgnoreClicks)
{
    auto [boxes, window] = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->pushButton_2->isEnabled());
    EXPECT_TRUE(window->pushButton_3->isEnabled());
    for (QAbstractButton* button : {static_cast<QAbstractButton*>(window->pushButton), static_cast<QAbstractButton*>(window->pushButton_4),
                                    static_cast<QAbstractButton*>(window->pushButton_5), static_cast<QAbstractButton*>(window->pushButton_6),
                                    static_cast<QAbstractButton*>(window->pushButton_7)}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->isEnabled());
        // Watches the signal itself, so a click that got through would be noticed even if its
        // handler did nothing visible.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 0);
    }
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_EQ(window->tableWidget->rowCount(), 0);
}

// The field is empty, and confirming an empty field brings up a notice. An empty list of boxes
// therefore shows that neither key set off the 确认 button.
TEST(WindowStart, EnterInTheCookieFieldStartsNothing)
{
    auto [boxes, window] = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->lineEdit->setFocus();
    QTest::keyClick(window->lineEdit, Qt::Key_Return);
    // Qt tells the main Return key and the keypad's Enter apart, so both are tried.
    QTest::keyClick(window->lineEdit, Qt::Key_Enter);
    EXPECT_TRUE(boxes->boxes.empty());
    EXPECT_TRUE(window->session().cookie.empty());
}

TEST(WindowIcon, BundleHoldsOne32By32IcoImageOfTheExpectedSize)
{
    // Qt's resource compiler can also use Zstandard, which a Qt built without it cannot unpack.
    // Zlib keeps the icon readable there.
    EXPECT_EQ(QResource(QStringLiteral(":/images/image.ico")).compressionAlgorithm(), QResource::ZlibCompression);
    QFile file(QStringLiteral(":/images/image.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 4286);
    file.close();

    // Naming the format ties the read to Qt's ICO support, which comes as an image plugin. Without
    // that plugin the checks below fail.
    QImageReader reader(QStringLiteral(":/images/image.ico"), "ico");
    EXPECT_EQ(reader.format(), QByteArray("ico"));
    // An ICO file may hold several sizes, and this one is expected to hold a single image.
    EXPECT_EQ(reader.imageCount(), 1);
    EXPECT_EQ(reader.size(), QSize(32, 32));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_TRUE(image.hasAlphaChannel());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);        // transparent corner
    EXPECT_EQ(qAlpha(image.pixel(16, 4)), 255);     // the square
    EXPECT_EQ(image.pixel(16, 15), qRgb(255, 255, 255));  // the minus sign
}

// The faces that actually draw a text: each run of glyphs names the face it comes from, so a
// character that the first face lacks shows which face stood in for it.
QStringList facesDrawing(const QFont& font, const QString& text)
{
    // A QTextLayout yields no glyph runs until at least one line has been created between
    // beginLayout() and endLayout().
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Lower case, because the spelling of a family name may vary. The expected names in the tests
    // have to be written in lower case too.
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName().toLower();
    // One face may draw several runs. With repeats removed, a list of one entry means that a
    // single face drew the whole text.
    faces.removeDuplicates();
    return faces;
}

// Wine has none of the fonts the form names, all Windows' own; its stand-ins draw other faces of
// other sizes.
constexpr const char* wineLacksTheFonts = "Wine lacks the form's Windows fonts (宋体, Arial, 小米兰亭)";

// On Linux through the substitutes; on Windows the form's own families, where Windows has them
// (小米兰亭 falls back as Windows chooses).
TEST(WindowFonts, FormFamiliesAreDrawnByInstalledFacesForChineseAndLatinAlike)
{
    if (runningUnderWine())
        GTEST_SKIP() << wineLacksTheFonts;
    auto [boxes, window] = makeWindow();
    // `text` is given here and not read from the widget, which lets the tree be tested with a
    // group name although it is still empty.
    struct Case {
        QWidget* widget;
        const char* text;
        QStringList faces;  // any of them
    };
    const std::vector<Case> cases = runningOnWindows()
        ? std::vector<Case>{
              {window->label_4, "使用说明:", {QStringLiteral("simsun"), QStringLiteral("宋体")}},
              {window->pushButton_2, "=>", {QStringLiteral("arial")}},
          }
        : std::vector<Case>{
              {window->label, "分组列表", {QStringLiteral("noto sans cjk sc")}},
              {window->label_3, "cookie:", {QStringLiteral("liberation sans narrow")}},
              {window->treeWidget, "默认分组", {QStringLiteral("noto sans cjk sc")}},
              {window->label_4, "使用说明:", {QStringLiteral("ar pl uming cn")}},
              {window->pushButton_2, "=>", {QStringLiteral("liberation sans")}},
          };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList drawing = facesDrawing(c.widget->font(), QString::fromUtf8(c.text));
        // Fatal, since front() needs an entry. Two names here mean a mixed text: "使用说明:" has
        // Chinese characters and a Latin colon, and both must come from the same face.
        ASSERT_EQ(drawing.size(), 1) << drawing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(c.faces.contains(drawing.front())) << drawing.front().toStdString();
    }
}

// Where a label or a button draws its text: a label's contents, a button's label area as the
// style lays it out. Text beyond it is clipped; a label's text is vertically centred, so a
// wrapped text taller than its label loses its first and last lines.
QRect textRoom(QWidget& widget)
{
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        QStyleOptionButton option;
        // Copies the button's rectangle, state and font metrics, from which the style works out
        // its label area. Without it the option would describe an empty rectangle.
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    // Whatever is not a button is taken for a label without a check, so callers must pass one or
    // the other.
    auto& label = static_cast<QLabel&>(widget);
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// The room a text takes: its width as laid out, and its height as lines of text when it wraps
// (lines beyond the room are lost) or as its glyphs' ink when it is one centred line (the
// space above and below the ink may spill over unseen).
QSize roomNeeded(const QFontMetrics& metrics, const QString& text, const QRect& room, bool wraps)
{
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0);
    // The rectangle's width sets where lines break, but the result may be larger than the
    // rectangle. That overshoot is what the caller tests for.
    const QRect laidOut = metrics.boundingRect(room, flags, text);
    return {laidOut.width(), wraps ? laidOut.height() : metrics.tightBoundingRect(text).height()};
}

// Sets the application's default point size, which every text without a size of its own takes,
// for the life of the guard.
class DefaultPointSize {
public:
    explicit DefaultPointSize(int points) : saved_(QApplication::font())
    {
        // Starts from the saved font, so the family and other properties stay and the size alone
        // changes.
        QFont font = saved_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    // Puts the old font back even when a fatal check leaves the test early, so later tests see the
    // usual default.
    ~DefaultPointSize() { QApplication::setFont(saved_); }
    // A copy would restore the font a second time, at whatever moment it went out of scope.
    DefaultPointSize(const DefaultPointSize&) = delete;
    DefaultPointSize& operator=(const DefaultPointSize&) = delete;

private:
    QFont saved_;
};

// Desktop default sizes: 9 pt from Qt's own themes for plain X11 and GNOME, 10 pt from KDE's
// defaults. (The offscreen platform's default, 12 pt under Qt 5, is no desktop's.)
constexpr int desktopPointSizes[] = {9, 10};

// Tries each desktop size, because most widgets take their size from the application and a text
// that fits at 9 pt may not fit at 10.
TEST(WindowFonts, EveryLabelAndButtonTextFitsItsWidgetWithTheInstalledFaces)
{
    if (runningUnderWine())
        GTEST_SKIP() << wineLacksTheFonts;
    for (const int points : desktopPointSizes) {
        // Must stand before makeWindow(), as the window picks up the default font when it is
        // built. It is also destroyed after the window, so the font is not switched back while the
        // widgets still exist.
        const DefaultPointSize size(points);
        auto [boxes, window] = makeWindow();
        for (const WidgetRow& row : widgetTable()) {
            QWidget* widget = row.member(*window);
            auto* label = qobject_cast<QLabel*>(widget);
            auto* button = qobject_cast<QPushButton*>(widget);
            // Trees, tables and the cookie field scroll or hold changing text, so a fixed room
            // says nothing about them.
            if (label == nullptr && button == nullptr)
                continue;
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(points) + " pt");
            const QString text = label != nullptr ? label->text() : button->text();
            const bool wraps = label != nullptr && label->wordWrap();
            const QRect room = textRoom(*widget);
            const QSize needed = roomNeeded(widget->fontMetrics(), text, room, wraps);
            EXPECT_TRUE(needed.width() <= room.width() && needed.height() <= room.height())
                << "\"" << text.toStdString() << "\" needs " << needed.width() << " x " << needed.height() << ", has "
                << room.width() << " x " << room.height();
        }
    }
}

// The seam must not change what the user sees: the real implementation opens a modal
// QMessageBox over the window, as QMessageBox::information does.
TEST(WindowNotices, RealDialogsShowAModalInformationBoxOverTheWindow)
{
    Main window(ServiceSettings::compiledIn(), std::make_unique<MessageBoxDialogs>());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool seen = false;
    // A modal box runs its own event loop, so the click that opens it does not return until the
    // box is closed. The timer keeps firing in that loop, which makes it the place to inspect the
    // box and close it, and it has to run before the click.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is up. It then simply tries again at the next
        // interval.
        if (box == nullptr)
            return;
        // Stopped first, so that the timer does not enter this block again while the box is being
        // closed.
        poll.stop();
        seen = true;
        // None of these checks is fatal. Leaving the lambda early would skip the click on OK, and
        // the test would hang in the box's event loop.
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
        EXPECT_EQ(box->text(), QStringLiteral("请先输入cookie"));
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_TRUE(box->isModal());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(10);

    // The cookie field is empty, which is what brings up the notice checked above.
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    // Without this the test would pass if no box had appeared, since the checks inside the lambda
    // would not have run.
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
