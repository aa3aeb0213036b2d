// The session bus through QtDBus: each served path is one virtual object
// that looks the method up by interface and name, checks the argument
// signature and calls the handler on the event loop's thread.
#include "app/afx/afx_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QStringList>

#include <map>

BUS_VALUE BUS_VALUE::boolean(bool v)
{
    BUS_VALUE value;
    value.type = "b";
    value.b = v;
    return value;
}

BUS_VALUE BUS_VALUE::int16(int16_t v)
{
    BUS_VALUE value;
    value.type = "n";
    value.i = v;
    return value;
}

BUS_VALUE BUS_VALUE::int32(int32_t v)
{
    BUS_VALUE value;
    value.type = "i";
    value.i = v;
    return value;
}

BUS_VALUE BUS_VALUE::uint32(uint32_t v)
{
    BUS_VALUE value;
    value.type = "u";
    value.i = v;
    return value;
}

BUS_VALUE BUS_VALUE::real(double v)
{
    BUS_VALUE value;
    value.type = "d";
    value.d = v;
    return value;
}

BUS_VALUE BUS_VALUE::string(std::string v)
{
    BUS_VALUE value;
    value.type = "s";
    value.s = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::objectPath(std::string v)
{
    BUS_VALUE value;
    value.type = "o";
    value.s = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::stringArray(std::vector<std::string> v)
{
    BUS_VALUE value;
    value.type = "as";
    value.strings = std::move(v);
    return value;
}

BUS_VALUE BUS_VALUE::bytes(std::string v)
{
    BUS_VALUE value;
    value.type = "ay";
    value.s = std::move(v);
    return value;
}

BUS_REPLY BUS_REPLY::error(std::string name, std::string message)
{
    BUS_REPLY reply;
    reply.ok = false;
    reply.errorName = std::move(name);
    reply.errorMessage = std::move(message);
    return reply;
}

namespace {

const char *const kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// The complete types of a signature, one after the other.
std::vector<std::string> splitSignature(const QString &signature)
{
    std::string s = signature.toStdString();
    std::vector<std::string> types;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t start = at;
        int depth = 0;
        do {
            char c = s[at++];
            if (c == '(' || c == '{')
                ++depth;
            else if (c == ')' || c == '}')
                --depth;
            else if (c == 'a')
                continue;
            if (depth == 0)
                break;
        } while (at < s.size());
        types.push_back(s.substr(start, at - start));
    }
    return types;
}

bool fromVariant(const QVariant &v, const std::string &type, BUS_VALUE *out)
{
    out->type = type;
    if (type == "b")
        out->b = v.toBool();
    else if (type == "n" || type == "i")
        out->i = v.toInt();
    else if (type == "u")
        out->i = v.toUInt();
    else if (type == "d")
        out->d = v.toDouble();
    else if (type == "s")
        out->s = v.toString().toStdString();
    else if (type == "o")
        out->s = v.value<QDBusObjectPath>().path().toStdString();
    else if (type == "ay")
        out->s = v.toByteArray().toStdString();
    else if (type == "as") {
        for (const QString &word : v.toStringList())
            out->strings.push_back(word.toStdString());
    } else
        return false;
    return true;
}

QVariant toVariant(const BUS_VALUE &value)
{
    const std::string &t = value.type;
    if (t == "b")
        return QVariant(value.b);
    if (t == "n")
        return QVariant::fromValue(short(value.i));
    if (t == "i")
        return QVariant::fromValue(int(value.i));
    if (t == "u")
        return QVariant::fromValue(uint(value.i));
    if (t == "d")
        return QVariant(value.d);
    if (t == "s")
        return QVariant(QString::fromStdString(value.s));
    if (t == "o")
        return QVariant::fromValue(QDBusObjectPath(QString::fromStdString(value.s)));
    if (t == "ay")
        return QVariant(QByteArray(value.s.data(), qsizetype(value.s.size())));
    QStringList words;
    for (const std::string &word : value.strings)
        words << QString::fromStdString(word);
    return QVariant(words);
}

QList<QVariant> toVariants(const std::vector<BUS_VALUE> &values)
{
    QList<QVariant> list;
    for (const BUS_VALUE &value : values)
        list << toVariant(value);
    return list;
}

bool fromMessage(const QDBusMessage &message, std::vector<BUS_VALUE> *values)
{
    std::vector<std::string> types = splitSignature(message.signature());
    QList<QVariant> arguments = message.arguments();
    if (std::size_t(arguments.size()) != types.size())
        return false;
    for (std::size_t i = 0; i < types.size(); ++i) {
        BUS_VALUE value;
        if (!fromVariant(arguments[qsizetype(i)], types[i], &value))
            return false;
        values->push_back(std::move(value));
    }
    return true;
}

QString escapeXml(const std::string &text) { return QString::fromStdString(text).toHtmlEscaped(); }

class SERVED_OBJECT : public QDBusVirtualObject {
public:
    std::map<std::string, std::vector<BUS_METHOD>> interfaces;

    QString introspect(const QString &) const override
    {
        QString xml;
        for (const auto &[name, methods] : interfaces) {
            xml += "<interface name=\"" + escapeXml(name) + "\">";
            for (const BUS_METHOD &method : methods) {
                xml += "<method name=\"" + escapeXml(method.name) + "\">";
                for (const std::string &type : method.in)
                    xml += "<arg type=\"" + escapeXml(type) + "\" direction=\"in\"/>";
                for (const std::string &type : method.out)
                    xml += "<arg type=\"" + escapeXml(type) + "\" direction=\"out\"/>";
                xml += "</method>";
            }
            xml += "</interface>";
        }
        return xml;
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const BUS_METHOD *method = find(message.interface().toStdString(), message.member().toStdString());
        if (method == nullptr)
            return false;
        BUS_CALL call;
        call.sender = message.service().toStdString();
        call.path = message.path().toStdString();
        call.member = method->name;
        std::string wanted;
        for (const std::string &type : method->in)
            wanted += type;
        if (message.signature().toStdString() != wanted || !fromMessage(message, &call.args)) {
            connection.send(message.createErrorReply(
                kInvalidArgs, QString("%1 takes (%2)").arg(message.member(), QString::fromStdString(wanted))));
            return true;
        }
        BUS_REPLY reply = method->handler(call);
        if (message.isReplyRequired() || !reply.ok) {
            if (reply.ok)
                connection.send(message.createReply(toVariants(reply.values)));
            else
                connection.send(message.createErrorReply(QString::fromStdString(reply.errorName),
                                                         QString::fromStdString(reply.errorMessage)));
        }
        return true;
    }

private:
    // A call without an interface name takes the first method of that name.
    const BUS_METHOD *find(const std::string &interfaceName, const std::string &member) const
    {
        for (const auto &[name, methods] : interfaces) {
            if (!interfaceName.empty() && name != interfaceName)
                continue;
            for (const BUS_METHOD &method : methods)
                if (method.name == member)
                    return &method;
        }
        return nullptr;
    }
};

class QT_BUS_CONNECTION : public BUS_CONNECTION {
public:
    explicit QT_BUS_CONNECTION(const QDBusConnection &connection) : connection(connection) {}
    ~QT_BUS_CONNECTION() override
    {
        for (auto &[path, object] : objects)
            connection.unregisterObject(QString::fromStdString(path));
        for (auto &[id, watcher] : watchers)
            delete watcher;
    }

    NAME_RESULT requestName(const std::string &name) override
    {
        QDBusConnectionInterface *bus = connection.interface();
        if (bus == nullptr)
            return NAME_FAILED;
        QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
            QString::fromStdString(name), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid())
            return NAME_FAILED;
        return reply.value() == QDBusConnectionInterface::ServiceRegistered ? NAME_OWNED : NAME_TAKEN;
    }

    void releaseName(const std::string &name) override
    {
        if (QDBusConnectionInterface *bus = connection.interface(); bus != nullptr)
            bus->unregisterService(QString::fromStdString(name));
    }

    std::string uniqueName() const override { return connection.baseService().toStdString(); }

    bool serveObject(const std::string &path, const std::string &interfaceName, std::vector<BUS_METHOD> methods) override
    {
        auto it = objects.find(path);
        if (it == objects.end()) {
            auto object = std::make_unique<SERVED_OBJECT>();
            if (!connection.registerVirtualObject(QString::fromStdString(path), object.get(),
                                                  QDBusConnection::SingleNode))
                return false;
            it = objects.emplace(path, std::move(object)).first;
        }
        it->second->interfaces[interfaceName] = std::move(methods);
        return true;
    }

    void withdrawObject(const std::string &path) override
    {
        if (objects.erase(path) != 0)
            connection.unregisterObject(QString::fromStdString(path));
    }

    BUS_REPLY call(const std::string &service, const std::string &path, const std::string &interfaceName,
                   const std::string &method, const std::vector<BUS_VALUE> &args, int timeoutMs) override
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromStdString(service), QString::fromStdString(path), QString::fromStdString(interfaceName),
            QString::fromStdString(method));
        message.setArguments(toVariants(args));
        QDBusMessage answer = connection.call(message, QDBus::Block, timeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage)
            return BUS_REPLY::error(answer.errorName().toStdString(), answer.errorMessage().toStdString());
        BUS_REPLY reply;
        if (!fromMessage(answer, &reply.values))
            return BUS_REPLY::error(kInvalidArgs, "the answer carries a type this connection does not read");
        return reply;
    }

    int watchConnection(const std::string &uniqueName, std::function<void()> gone) override
    {
        auto *watcher = new QDBusServiceWatcher(QString::fromStdString(uniqueName), connection,
                                                QDBusServiceWatcher::WatchForUnregistration);
        int id = ++lastWatch;
        watchers[id] = watcher;
        QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher,
                         [this, id, gone = std::move(gone)](const QString &) {
                             unwatchConnection(id);
                             gone();
                         });
        return id;
    }

    void unwatchConnection(int watch) override
    {
        auto it = watchers.find(watch);
        if (it == watchers.end())
            return;
        it->second->deleteLater();
        watchers.erase(it);
    }

private:
    QDBusConnection connection;
    std::map<std::string, std::unique_ptr<SERVED_OBJECT>> objects;
    std::map<int, QDBusServiceWatcher *> watchers;
    int lastWatch = 0;
};

} // namespace

std::unique_ptr<BUS_CONNECTION> BUS_CONNECTION::session(std::string *why)
{
    QDBusConnection connection = QDBusConnection::sessionBus();
    if (!connection.isConnected()) {
        if (why != nullptr) {
            QString reason = connection.lastError().message();
            *why = reason.isEmpty() ? std::string("no session bus") : reason.toStdString();
        }
        return nullptr;
    }
    return std::make_unique<QT_BUS_CONNECTION>(connection);
}
