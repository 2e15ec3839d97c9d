/*
 * Runs a real KeePassXC on a freshly built database in its own folder and lets a test look at it
 * from outside, over the session bus and through xdotool. The constructor writes the database,
 * settings and runtime folder before it starts the process, since the process is pointed at all
 * three, then polls the bus until the Secret Service answers. Bus calls and helper programs block
 * until they finish or time out, so no event loop has to run. The window functions use no member:
 * they act on whatever windows the display shows.
 */
#include "KeePassXC.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

#include <fstream>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString secretService = QStringLiteral("org.freedesktop.secrets");
const std::string databasePassword = "test0database";
// KeePassXC's first start on a loaded machine.
constexpr auto startLimit = 20s;
constexpr int toolLimit = 10000;  // ms

// The settings file of a KeePassXC whose user has switched its Secret Service on and left the
// rest as it comes: each program's access confirmed by the user, a search only once unlocked.
const char* const settings = R"([General]
ConfigVersion=2
UpdateCheckMessageShown=true

[FdoSecrets]
Enabled=true
ConfirmAccessItem=true
UnlockBeforeSearch=true
)";

// A default-made value, not ok and without output, stands for a tool that did not finish in time.
struct ToolRun {
    bool ok = false;
    QString output;
};

ToolRun runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    tool.write(input);
    // The tool sees the end of its input once the bytes above are written, so one that reads to
    // the end does not hang.
    tool.closeWriteChannel();
    if (!tool.waitForFinished(toolLimit)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, QString::fromUtf8(tool.readAllStandardOutput())};
}

QString base64Uuid(const QUuid& uuid)
{
    return QString::fromLatin1(uuid.toRfc4122().toBase64());
}

// Get wraps the value in a D-Bus variant, which is unwrapped here. A reply without arguments, or
// an error whose argument is only text, gives an invalid QVariant.
QVariant secretProperty(const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(secretService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, toolLimit);
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().at(0).value<QDBusVariant>().variant();
}

// The object paths arrive still marshalled, hence qdbus_cast. A failed read gives an empty list,
// which serviceUp() and locked() both rely on.
QList<QDBusObjectPath> collections()
{
    return qdbus_cast<QList<QDBusObjectPath>>(
        secretProperty(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                       QStringLiteral("Collections")));
}

QString folderPath(const browserstores::TestFolder& folder, const char* name)
{
    return QString::fromStdString(folder.path()) + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

std::string KeePassXC::missing()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return "no display: run under support/browser/keepassxc-session.sh, with Xvfb installed";
    // The paths are literals fixed when the tests are compiled; an empty one counts as not
    // installed.
    for (const char* program : {TAVO_KEEPASSXC, TAVO_KEEPASSXC_CLI, TAVO_XDOTOOL}) {
        if (!*program)
            return "KeePassXC (keepassxc, keepassxc-cli) or xdotool is not installed";
    }
    return {};
}

KeePassXC::KeePassXC(const std::vector<Entry>& entries, bool unlocked)
{
    writeDatabase(entries);
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the process starts.
    std::ofstream(folderPath(folder_, "keepassxc.ini").toStdString()) << settings;
    QDir().mkpath(folderPath(folder_, "run"));
    // Mode 0700: the XDG rules want a runtime folder that only its owner can enter.
    QFile::setPermissions(folderPath(folder_, "run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process_.setProcessEnvironment(environment());
    // With both channels merged, output() gets the error messages too.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--config"), folderPath(folder_, "keepassxc.ini"), QStringLiteral("--localconfig"),
                          folderPath(folder_, "local.ini")};
    if (unlocked)
        arguments << QStringLiteral("--pw-stdin");
    process_.start(QStringLiteral(TAVO_KEEPASSXC), arguments << folderPath(folder_, "passwords.kdbx"));
    process_.waitForStarted(toolLimit);
    if (unlocked) {
        // Written out now: nothing here runs an event loop that would write it later.
        process_.write(QByteArray::fromStdString(databasePassword + "\n"));
        process_.waitForBytesWritten(toolLimit);
    }
    process_.closeWriteChannel();
    // One deadline for both loops below: if the service takes 5 s to come up, 15 s are left for
    // unlocking.
    const auto until = Clock::now() + startLimit;
    // Also ends early when the process has exited, leaving running_ false.
    while (!(running_ = serviceUp()) && Clock::now() < until && process_.state() == QProcess::Running)
        QThread::msleep(100);
    // Unlocking takes its key derivation's time after the service is up.
    while (running_ && unlocked && locked() && Clock::now() < until)
        QThread::msleep(100);
}

KeePassXC::~KeePassXC()
{
    // The process must be gone before the members are destroyed, because its home, settings and
    // database lie in folder_.
    process_.terminate();
    if (!process_.waitForFinished(toolLimit)) {
        process_.kill();
        process_.waitForFinished();
    }
}

std::string KeePassXC::output()
{
    // This empties the buffer, so a second call returns only what was read since the first.
    return process_.readAll().toStdString();
}

bool KeePassXC::locked() const
{
    const auto all = collections();
    // No collection counts as locked, which keeps the constructor waiting while the collection is
    // not there yet.
    return all.isEmpty() || secretProperty(all.first().path(), QStringLiteral("org.freedesktop.Secret.Collection"),
                                           QStringLiteral("Locked")).toBool();
}

bool KeePassXC::showsWindow(const QString& title, std::chrono::milliseconds wait)
{
    const auto until = Clock::now() + wait;
    for (;;) {
        const ToolRun search = runTool(QStringLiteral(TAVO_XDOTOOL), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                      QStringLiteral("--name"), title});
        if (search.ok && !search.output.trimmed().isEmpty())
            return true;
        // Checked after the search, so a wait of 0 still searches once.
        if (Clock::now() >= until)
            return false;
        QThread::msleep(100);
    }
}

bool KeePassXC::pressIn(const QString& title, const QString& key)
{
    const ToolRun search = runTool(QStringLiteral(TAVO_XDOTOOL),
                                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title});
    // xdotool prints one window id a line; of "123\n456\n" this takes "123".
    const QString window = search.output.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!search.ok || window.isEmpty())
        return false;
    // One xdotool run does both: --sync holds the key back until the window has the focus, and the
    // key then goes to the focused window.
    return runTool(QStringLiteral(TAVO_XDOTOOL), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                  QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key})
        .ok;
}

// An XML file in KeePass's format, imported with keepassxc-cli: the root group, exposed to the
// Secret Service by the database's custom data, holds the entries.
void KeePassXC::writeDatabase(const std::vector<Entry>& entries) const
{
    // The same UUID is written twice, in braces as the exposed group and in base64 as the group's
    // own; the two must match for the entries to be exposed.
    const QUuid root = QUuid::createUuid();
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeePassFile><Meta><Generator>test</Generator>"
                                 "<DatabaseName>Passwords</DatabaseName><CustomData><Item><Key>FDO_SECRETS_EXPOSED_GROUP</Key>"
                                 "<Value>%1</Value></Item></CustomData></Meta><Root><Group><UUID>%2</UUID><Name>Root</Name>")
                      .arg(root.toString(), base64Uuid(root));
    for (const auto& entry : entries) {
        // The arguments are filled in together, so a title containing "%3" stays as it is.
        // Escaping turns "a&b" into "a&amp;b", which keeps the XML well formed.
        xml += QStringLiteral("<Entry><UUID>%1</UUID><String><Key>Title</Key><Value>%2</Value></String>"
                              "<String><Key>Password</Key><Value>%3</Value></String>"
                              "<String><Key>application</Key><Value>%4</Value></String></Entry>")
                   .arg(base64Uuid(QUuid::createUuid()), QString::fromStdString(entry.title).toHtmlEscaped(),
                        QString::fromStdString(entry.password).toHtmlEscaped(),
                        QString::fromStdString(entry.application).toHtmlEscaped());
    }
    xml += QStringLiteral("</Group></Root></KeePassFile>\n");
    std::ofstream(folderPath(folder_, "passwords.xml").toStdString()) << xml.toStdString();
    // The import asks for the new password and then for its repetition.
    const QByteArray twice = QByteArray::fromStdString(databasePassword + "\n" + databasePassword + "\n");
    // The shortest key derivation keepassxc-cli allows: the database opens in a tenth of a second.
    runTool(QStringLiteral(TAVO_KEEPASSXC_CLI),
            {QStringLiteral("import"), QStringLiteral("-q"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("100"),
             folderPath(folder_, "passwords.xml"), folderPath(folder_, "passwords.kdbx")},
            twice);
}

// Its own home, temporary folder (where its one-instance lock lies) and runtime folder, on the
// test's display and bus.
QProcessEnvironment KeePassXC::environment() const
{
    // Starting from the test's environment passes on DISPLAY and the bus address.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(folder_.path());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folderPath(folder_, "run"));
    // xdotool sees X11 windows only, so Qt must not pick another platform.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

bool KeePassXC::serviceUp() const
{
    const auto* bus = QDBusConnection::sessionBus().interface();
    // The name is checked first, since a call to an unowned name could make the bus start another
    // program that provides it. Owning the name is not enough: the collection must be there as
    // well.
    return bus && bus->isServiceRegistered(secretService) && !collections().isEmpty();
}
