#include "App.h"

#include "AccessibleNames.h"
#include "AppTexts.h"
#include "AvatarDecoding.h"
#include "BrowserLoginTexts.h"
#include "BrowserLogins.h"
#include "BrowserRead.h"
#include "ConnectionScope.h"
#include "CookieFieldMenu.h"
#include "CookieLineBound.h"
#include "Cutting.h"
#include "DisplayName.h"
#include "HiddenTextAccessibility.h"
#include "HiddenTextInputMethod.h"
#include "LoginChooser.h"
#include "Record.h"
#include "RowFocusOrder.h"
#include "ServiceError.h"

#include <QAbstractItemView>
#include <QByteArray>
#include <QCheckBox>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTreeWidgetItem>
#include <QVariant>

#include <cstddef>
#include <stdexcept>

namespace {

const char* const iconPath = ":/images/image.ico";
const char* const faceFirstMarker = "\"face\":\"";
const char* const faceSecondMarker = "\",\"";

// Far more than the service ever sends (a page asks for 50 accounts); a reply beyond it is a
// misbehaving service, not data worth showing.
constexpr std::size_t maxGroupRecords = 1000;
constexpr std::size_t maxPageRecords = 1000;

// Where a group's tree item keeps the index of its record in tagData.
constexpr int groupRecordRole = Qt::UserRole;

}  // namespace

Main::Main(ServiceSettings settings, std::unique_ptr<Dialogs> dialogs)
    : QMainWindow(nullptr), client_(std::move(settings)), dialogs_(std::move(dialogs))
{
    setupUi(this);
    setWindowIcon(QIcon(QString::fromUtf8(iconPath)));
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    keepHiddenTextFromAssistiveTechnology();
    keepTextFromInputMethods(*lineEdit);
    nameControls(*this);
    letTabLeaveTable(*tableWidget);
    connectActions();
}

// Out of line, where BrowserRead is whole: a read still under way is stopped, the wait bounded.
Main::~Main() = default;

template <typename Sender, typename Signal>
void Main::connectAction(Sender* sender, Signal signal, void (Main::*action)(), Qt::ConnectionType type)
{
    connect(sender, signal, this, [this, action] {
        if (takesInput())
            (this->*action)();
    }, type);
}

void Main::connectActions()
{
    // The signals' arguments are dropped; every action runs to its end inside the emission.
    connectAction(pushButton, &QPushButton::clicked, &Main::unFollow);
    connectAction(pushButton_2, &QPushButton::clicked, &Main::getUPsCaught);
    connectAction(pushButton_3, &QPushButton::clicked, &Main::getTags);
    connectAction(pushButton_4, &QPushButton::clicked, &Main::allCheck);
    connectAction(pushButton_5, &QPushButton::clicked, &Main::allNotCheck);
    connectAction(pushButton_6, &QPushButton::clicked, &Main::nextPage);
    connectAction(pushButton_7, &QPushButton::clicked, &Main::prePage);
    connectAction(treeWidget, &QTreeWidget::itemDoubleClicked, &Main::getUPsCaught);
    // The field's menu does not open while the window takes no input. Queued: the read starts
    // once the menu's click is over.
    cookieMenu_ = new CookieFieldMenu(*lineEdit, [this] { return takesInput(); });
    connectAction(cookieMenu_, &CookieFieldMenu::readFromBrowser, &Main::readCookieFromBrowser, Qt::QueuedConnection);
    // Queued: the notice comes once the field has taken the edit back.
    const auto* bound = new CookieLineBound(*lineEdit);
    connect(bound, &CookieLineBound::refused, this,
            [this] { whenTakingInput([this] { showNotice(cookieTooLongNotice()); }); }, Qt::QueuedConnection);
}

void Main::whenTakingInput(std::function<void()> step)
{
    if (takesInput())
        step();
    else
        heldSteps_.push_back(std::move(step));
}

void Main::showNotice(const QString& text)
{
    dialogs_->information(this, noticeTitle(), text);
}

void Main::getTags()
{
    treeWidget->clear();
    try {
        const ConnectionScope connection(client_);
        session_.cookie = lineEdit->text().toStdString();
        if (session_.cookie.empty()) {
            showNotice(emptyCookieNotice());
            return;
        }
        session_.userid = cookieUserId(session_.cookie);
        const std::string reply = client_.fetchTags(session_.cookie, session_.userid);
        session_.tagData = parseRecordArray(extractReplyBetween(reply, "[", "]"), maxGroupRecords);
        for (std::size_t index = 0; index < session_.tagData.size(); ++index) {
            const DisplayName name = displayName(recordText(session_.tagData[index], "name"));
            auto item = std::make_unique<QTreeWidgetItem>(QStringList{name.shown});
            item->setToolTip(0, name.toolTip);
            item->setData(0, groupRecordRole, QVariant::fromValue<qulonglong>(index));
            treeWidget->addTopLevelItem(item.release());
        }
        getFace();
    } catch (...) {
        showNotice(tagsFailedNotice());
    }
}

void Main::getFace()
{
    const std::string info = client_.fetchMyInfo(session_.cookie, session_.userid);
    const std::string url = extractReplyBetween(info, faceFirstMarker, faceSecondMarker);
    const QImage image = decodeAvatar(QByteArray::fromStdString(client_.fetchImage(url)), label_5->size());
    label_5->setPixmap(QPixmap::fromImage(image));
}

void Main::getUPsCaught()
{
    try {
        const ConnectionScope connection(client_);
        getUPs();
    } catch (...) {
        showNotice(loadFailedNotice());
    }
}

void Main::getUPs()
{
    const QTreeWidgetItem* current = treeWidget->currentItem();
    if (!current) {
        showNotice(noGroupNotice());
        return;
    }
    session_.tagid = 0;
    session_.page = 1;
    const auto index = static_cast<std::size_t>(current->data(0, groupRecordRole).toULongLong());
    session_.tagid = recordInteger(session_.tagData.at(index), "tagid");
    fillPage(loadPageRows(":[", "]}"));
    for (QPushButton* button : {pushButton, pushButton_4, pushButton_5, pushButton_6, pushButton_7})
        button->setEnabled(true);
}

void Main::nextPage()
{
    if (tableWidget->rowCount() < ServiceClient::pageSize) {
        showNotice(lastPageNotice());
        return;
    }
    loadNeighbourPage(+1);
}

void Main::prePage()
{
    if (session_.page == 1) {
        showNotice(firstPageNotice());
        return;
    }
    loadNeighbourPage(-1);
}

void Main::loadNeighbourPage(int step)
{
    try {
        const ConnectionScope connection(client_);
        session_.page += step;
        fillPage(loadPageRows("[", "]"));
    } catch (...) {
        showNotice(loadFailedNotice());
    }
}

void Main::allCheck()
{
    setEveryTick(Qt::Checked);
}

void Main::allNotCheck()
{
    setEveryTick(Qt::Unchecked);
}

void Main::setEveryTick(Qt::CheckState state)
{
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        QCheckBox& box = rowCheckBox(row);
        if (box.isEnabled())
            box.setCheckState(state);
    }
}

QCheckBox& Main::rowCheckBox(int row) const
{
    auto* box = qobject_cast<QCheckBox*>(tableWidget->cellWidget(row, 0));
    if (!box)
        throw std::logic_error("account table row " + std::to_string(row) + " has no check box");
    return *box;
}

std::vector<UpRow> Main::loadPageRows(const std::string& first, const std::string& second) const
{
    const std::string reply = client_.fetchTagPage(session_.cookie, session_.userid, session_.tagid, session_.page);
    std::vector<UpRow> rows;
    for (const Record& record : parseRecordArray(extractReplyBetween(reply, first, second), maxPageRecords))
        rows.push_back(UpRow::fromRecord(record));
    return rows;
}

void Main::fillPage(const std::vector<UpRow>& rows)
{
    const int count = static_cast<int>(rows.size());
    tableWidget->setRowCount(count);
    tableWidget->setColumnCount(3);
    tableWidget->setColumnWidth(0, 30);
    tableWidget->setColumnWidth(1, 90);
    tableWidget->setColumnWidth(2, 82);
    tableWidget->setHorizontalHeaderLabels({QString(), QStringLiteral("用户名"), QStringLiteral("UID")});
    tableWidget->verticalHeader()->hide();
    for (int row = 0; row < count; ++row) {
        const DisplayName name = displayName(rows[row].uname);
        auto nameItem = std::make_unique<QTableWidgetItem>(name.shown);
        nameItem->setToolTip(name.toolTip);
        nameItem->setData(nameToolTipRole, name.toolTip);
        tableWidget->setItem(row, 0, std::make_unique<QTableWidgetItem>().release());
        tableWidget->setItem(row, 1, nameItem.release());
        tableWidget->setItem(row, 2, std::make_unique<QTableWidgetItem>(QString::fromStdString(rows[row].mid)).release());
    }
    // Placed into a shown view, every box relays the view out; hidden, it is laid out once, which
    // keeps a page of thousands of rows from a misbehaving service from freezing the window.
    tableWidget->viewport()->hide();
    for (int row = 0; row < count; ++row) {
        auto box = std::make_unique<QCheckBox>();
        box->setStyleSheet(QStringLiteral("margin-left: 10px;"));
        box->setCheckState(Qt::Unchecked);
        nameRowCheckBox(*box, *tableWidget->item(row, 0), tableWidget->item(row, 1)->text(),
                        tableWidget->item(row, 2)->text());
        tableWidget->setCellWidget(row, 0, box.release());
    }
    tableWidget->viewport()->show();
    orderRowCheckBoxes(*tableWidget);
    session_.pageUserid = userIdOf(session_.cookie);
}

std::optional<std::string> Main::userIdOf(const std::string& cookie)
{
    try {
        std::string id = cookieUserId(cookie);
        if (!id.empty())
            return id;
    } catch (const ServiceError&) {
    }
    return std::nullopt;
}

void Main::readCookieFromBrowser()
{
    if (browserRead_)
        return;
    browserRead_ = std::make_unique<BrowserRead>(client_.tagsAddress(), BrowserPlaces::ofThisUser());
    connect(browserRead_.get(), &BrowserRead::finished, this, [this] { whenTakingInput([this] { showBrowserLogins(); }); },
            Qt::QueuedConnection);
    showReading(true);
    browserRead_->start();
}

bool Main::stopBrowserRead(std::chrono::milliseconds bound)
{
    return !browserRead_ || browserRead_->stopAndWait(bound);
}

void Main::showReading(bool reading)
{
    if (reading) {
        fieldHadFocus_ = lineEdit->hasFocus();
        readingCursor_.emplace();
    } else {
        readingCursor_.reset();
    }
    lineEdit->setEnabled(!reading);
    pushButton_3->setEnabled(!reading);
    cookieMenu_->setEntryEnabled(!reading);
    if (!reading && fieldHadFocus_)
        lineEdit->setFocus(Qt::OtherFocusReason);
}

void Main::showBrowserLogins()
{
    const BrowserSearch search = browserRead_->takeResult();
    browserRead_.reset();
    showReading(false);
    if (search.logins.empty()) {
        showNotice(noBrowserLoginNotice(search.misses));
        return;
    }
    std::size_t chosen = 0;
    if (search.logins.size() > 1) {
        LoginChooser chooser(this, search.logins);
        if (!dialogs_->chooseLogin(chooser))
            return;
        chosen = chooser.chosen();
    }
    // As a paste replaces the selection: one step that undo takes back, and the same text events.
    // The field keeps its own copy; the one made for it is wiped, as every login found is when
    // `search` goes.
    QString line = QString::fromStdString(search.logins.at(chosen).cookieLine);
    lineEdit->selectAll();
    lineEdit->insert(line);
    line.fill(QChar());
}
