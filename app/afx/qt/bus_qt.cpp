// The session bus through QtDBus: each served path is one virtual object
// that looks the method up by interface and name, checks the argument
// signature and calls the handler on the event loop's thread.
//
// QtDBus reads the bus on a thread of its own and posts each call to the
// served object as an event: delivering the events posted to the served
// objects lets in the calls that arrived, and nothing else of the queue.
#include "app/afx/afx_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>

#include <map>

namespace {

// Answers a call whose arguments do not fit; call() also returns it for an answer that fromMessage
// cannot read.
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
        // Each pass cuts one complete type. For "a{sv}u" the 'a' only prefixes what follows, the
        // braces raise and lower the depth, and the closing one ends "a{sv}"; the next pass yields
        // "u". An empty signature gives an empty list.
        do {
            char c = s[at++];
            if (c == '(' || c == '{')
                ++depth;
            else if (c == ')' || c == '}')
                --depth;
            else if (c == 'a')
                continue;
            // The 'a' branch skips this test by jumping to the loop condition, so an array marker
            // is not taken for a type of its own: "aas" stays in one piece.
            if (depth == 0)
                break;
        } while (at < s.size());
        types.push_back(s.substr(start, at - start));
    }
    return types;
}

// A pair of 32-bit integers: the element type that lets an array of "(ii)"
// be written (an array's element type must be a registered one).
struct BUS_INT_PAIR {
    int first = 0;
    int second = 0;
};

// Registration needs both stream operators, and QtDBus derives the signature "(ii)" from what this
// one writes. Both must therefore handle the same fields in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const BUS_INT_PAIR &pair)
{
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BUS_INT_PAIR &pair)
{
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(BUS_INT_PAIR)

namespace {

void registerBusTypes()
{
    // The initialiser of a function-local static runs once, so calling this again costs only a
    // check. That lets toVariant call it before writing a container without caring whether
    // session() already did.
    static const bool registered = [] {
        qDBusRegisterMetaType<BUS_INT_PAIR>();
        return true;
    }();
    (void)registered;
}

// Declared ahead because it and readArgument call each other: one takes values QtDBus has already
// unpacked, the other walks those still in marshalled form.
bool fromVariant(const QVariant &v, const std::string &type, BUS_VALUE *out);

// One value of a received message at the argument's current position.
bool readArgument(const QDBusArgument &argument, BUS_VALUE *out)
{
    // The signature must be taken before anything is read, since reading moves the argument on to
    // the next value.
    std::string type = argument.currentSignature().toStdString();
    out->type = type;
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return fromVariant(argument.asVariant(), type, out);
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        argument >> inner;
        BUS_VALUE value;
        // The held value is either a container still in marshalled form, which knows its own
        // signature, or a plain C++ value whose signature comes from its registered meta type.
        QVariant held = inner.variant();
        std::string innerType;
        if (held.metaType() == QMetaType::fromType<QDBusArgument>())
            innerType = qvariant_cast<QDBusArgument>(held).currentSignature().toStdString();
        else if (const char *signature = QDBusMetaType::typeToSignature(held.metaType()); signature != nullptr)
            innerType = signature;
        // No signature means QtDBus knows no bus type for the value, so it cannot be labelled and
        // the read fails.
        if (innerType.empty() || !fromVariant(held, innerType, &value))
            return false;
        out->type = "v";
        out->items.push_back(std::move(value));
        return true;
    }
    case QDBusArgument::ArrayType:
        // QtDBus hands these two out whole, as a byte array and a string list. They end up in the
        // s and strings fields, while the elements of other arrays go to items.
        if (type == "ay" || type == "as")
            return fromVariant(argument.asVariant(), type, out);
        argument.beginArray();
        while (!argument.atEnd()) {
            BUS_VALUE element;
            // One unreadable element fails the whole value, with the argument left inside the open
            // array and *out partly filled. Callers must drop both on false.
            if (!readArgument(argument, &element))
                return false;
            out->items.push_back(std::move(element));
        }
        argument.endArray();
        return true;
    case QDBusArgument::StructureType:
        argument.beginStructure();
        while (!argument.atEnd()) {
            BUS_VALUE field;
            if (!readArgument(argument, &field))
                return false;
            out->items.push_back(std::move(field));
        }
        argument.endStructure();
        return true;
    case QDBusArgument::MapType: {
        // Strips the leading "a{" and the closing brace, then puts braces back: "a{sv}" has 5
        // characters, so substr(2, 2) gives "sv" and the entry type is "{sv}". Nested maps work
        // alike, "a{sa{sv}}" giving "{sa{sv}}".
        std::string entryType = "{" + type.substr(2, type.size() - 3) + "}";
        argument.beginMap();
        while (!argument.atEnd()) {
            BUS_VALUE entry;
            entry.type = entryType;
            argument.beginMapEntry();
            BUS_VALUE key, value;
            if (!readArgument(argument, &key) || !readArgument(argument, &value))
                return false;
            argument.endMapEntry();
            entry.items.push_back(std::move(key));
            entry.items.push_back(std::move(value));
            out->items.push_back(std::move(entry));
        }
        argument.endMap();
        return true;
    }
    default:
        return false;
    }
}

// Turns one QtDBus value into a BUS_VALUE of the given type. Marshalled containers go on to
// readArgument, variants are unwrapped one level and recurse, and basic types are picked by their
// signature letter.
bool fromVariant(const QVariant &v, const std::string &type, BUS_VALUE *out)
{
    out->type = type;
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QDBusArgument argument = qvariant_cast<QDBusArgument>(v);
        // readArgument overwrites the type with the one it finds, so comparing afterwards catches
        // a value that differs from the signature the caller expected.
        return readArgument(argument, out) && out->type == type;
    }
    if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
        QVariant held = v.value<QDBusVariant>().variant();
        std::string innerType;
        if (held.metaType() == QMetaType::fromType<QDBusArgument>())
            innerType = qvariant_cast<QDBusArgument>(held).currentSignature().toStdString();
        else if (const char *signature = QDBusMetaType::typeToSignature(held.metaType()); signature != nullptr)
            innerType = signature;
        BUS_VALUE value;
        // A variant is accepted only where "v" was announced. The value inside keeps its own type
        // and becomes the single item of *out, the shape writeArgument and toVariant expect when
        // sending.
        if (type != "v" || innerType.empty() || !fromVariant(held, innerType, &value))
            return false;
        out->items.push_back(std::move(value));
        return true;
    }
    // The integer types share the field i and are told apart by the type string alone. A type
    // without a branch here, such as the 64-bit "x" and "t", returns false, and fromMessage then
    // refuses the whole message.
    if (type == "b")
        out->b = v.toBool();
    else if (type == "y" || type == "q" || type == "u")
        out->i = v.toUInt();
    else if (type == "n" || type == "i")
        out->i = v.toInt();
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

// Declared ahead because writeArgument needs it for the content of a variant, while toVariant
// needs writeArgument for containers.
QVariant toVariant(const BUS_VALUE &value);

// Writes a container value into a marshalling argument.
bool writeArgument(QDBusArgument &argument, const BUS_VALUE &value)
{
    // The type string alone decides how the value is written, and the matching field of value must
    // be filled. False means the type or the number of items does not fit, and the argument may by
    // then hold part of the value.
    const std::string &t = value.type;
    if (t.empty())
        return false;
    if (t == "v") {
        if (value.items.size() != 1)
            return false;
        argument << QDBusVariant(toVariant(value.items[0]));
        return true;
    }
    if (t.front() == '(') {
        argument.beginStructure();
        for (const BUS_VALUE &field : value.items)
            if (!writeArgument(argument, field))
                return false;
        argument.endStructure();
        return true;
    }
    if (t == "a(ii)") {
        // The array needs its element type up front, even when it is empty, so that the signature
        // can be written. BUS_INT_PAIR must be registered by then, which toVariant sees to.
        argument.beginArray(QMetaType::fromType<BUS_INT_PAIR>());
        for (const BUS_VALUE &element : value.items) {
            if (element.items.size() != 2)
                return false;
            argument << BUS_INT_PAIR{int(element.items[0].i), int(element.items[1].i)};
        }
        argument.endArray();
        return true;
    }
    if (t == "a{say}") {
        // Both halves of the entry are types QtDBus already knows, so this map needs no
        // registration of its own. Each entry must carry exactly a key and a value, both held in
        // their s fields.
        argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QByteArray>());
        for (const BUS_VALUE &entry : value.items) {
            if (entry.items.size() != 2)
                return false;
            argument.beginMapEntry();
            // The explicit length keeps zero bytes inside the data, which a conversion from a C
            // string would cut off.
            argument << QString::fromStdString(entry.items[0].s)
                     << QByteArray(entry.items[1].s.data(), qsizetype(entry.items[1].s.size()));
            argument.endMapEntry();
        }
        argument.endMap();
        return true;
    }
    if (t.front() == 'a' && t != "ay" && t != "as")
        return false;  // no other array is handed out
    QVariant basic = toVariant(value);
    // QtDBus chooses the wire type from the C++ type, so the casts matter: the same number in i
    // goes out as "y" through uchar and as "q" through ushort. Without them the receiver would see
    // another signature.
    switch (t.front()) {
    case 'b': argument << value.b; break;
    case 'y': argument << uchar(value.i); break;
    case 'n': argument << short(value.i); break;
    case 'q': argument << ushort(value.i); break;
    case 'i': argument << int(value.i); break;
    case 'u': argument << uint(value.i); break;
    case 'd': argument << value.d; break;
    case 's': argument << QString::fromStdString(value.s); break;
    case 'o': argument << QDBusObjectPath(QString::fromStdString(value.s)); break;
    case 'a':
        if (t == "ay")
            argument << QByteArray(value.s.data(), qsizetype(value.s.size()));
        else
            argument << basic.toStringList();
        break;
    default: return false;
    }
    return true;
}

// The sending counterpart of fromVariant. Basic types, byte arrays and string lists become plain
// QVariants of the exact C++ type; structures and the remaining arrays are marshalled by
// writeArgument and travel as a QDBusArgument.
QVariant toVariant(const BUS_VALUE &value)
{
    const std::string &t = value.type;
    if (t == "b")
        return QVariant(value.b);
    if (t == "y")
        return QVariant::fromValue(uchar(value.i));
    if (t == "n")
        return QVariant::fromValue(short(value.i));
    if (t == "q")
        return QVariant::fromValue(ushort(value.i));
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
    if (t == "as") {
        QStringList words;
        for (const std::string &word : value.strings)
            words << QString::fromStdString(word);
        return QVariant(words);
    }
    if (t == "v" && value.items.size() == 1)
        return QVariant::fromValue(QDBusVariant(toVariant(value.items[0])));
    // Has to come before the writing, because beginArray looks up the signature of BUS_INT_PAIR in
    // the registry.
    registerBusTypes();
    QDBusArgument argument;
    writeArgument(argument, value);
    return QVariant::fromValue(argument);
}

QList<QVariant> toVariants(const std::vector<BUS_VALUE> &values)
{
    QList<QVariant> list;
    for (const BUS_VALUE &value : values)
        list << toVariant(value);
    return list;
}

// Reads the arguments of a message, for incoming calls as well as for the answers that call()
// receives. Values are appended one by one, so after false the vector may hold the ones before the
// bad argument.
bool fromMessage(const QDBusMessage &message, std::vector<BUS_VALUE> *values)
{
    std::vector<std::string> types = splitSignature(message.signature());
    QList<QVariant> arguments = message.arguments();
    // Types and arguments are paired by index below, so their counts have to agree first. A
    // message without arguments has zero of both and succeeds.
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

// The text lands inside double-quoted attributes. toHtmlEscaped replaces the quote as well as the
// angle brackets and the ampersand, so a name cannot end its attribute early.
QString escapeXml(const std::string &text) { return QString::fromStdString(text).toHtmlEscaped(); }

const char *const kPropertiesInterface = "org.freedesktop.DBus.Properties";

class SERVED_OBJECT;

// The calls let in between the steps of long work: the test while the
// arrived calls are delivered, and the calls it held back.
struct CALL_GATE {
    const QDBusConnection *connection = nullptr;
    // Points at the function passed to serveArrivedCalls and is set only while that runs. When it
    // is null, admitted() refuses, so a call that arrives while holding is on but outside such a
    // round is held.
    const std::function<bool(const BUS_CALL &)> *admit = nullptr;
    // Set by serveArrivedCalls and left on when it returns; only releaseHeldCalls clears it.
    bool holding = false;
    // In order of arrival. The QPointer turns null when its object is deleted, and
    // releaseHeldCalls then drops the call.
    std::vector<std::pair<QPointer<SERVED_OBJECT>, QDBusMessage>> held;
};

// Answers the calls to one path. Incoming messages pass the shared gate in handleMessage, then
// answer() sends property calls to handleProperties and others to the handler that find() returns.
// The gate belongs to the connection and must outlive the handling of calls here.
class SERVED_OBJECT : public QDBusVirtualObject {
public:
    explicit SERVED_OBJECT(CALL_GATE *gate) : gate(gate) {}
    // Keyed by interface name. Pointers returned by find() and findProperty() lead into these
    // lists, so replacing a list ends their validity.
    std::map<std::string, std::vector<BUS_METHOD>> interfaces;
    std::map<std::string, std::vector<BUS_PROPERTY>> properties;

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
            // Properties appear inside the element of the interface with the same name, so they
            // show up only if that interface was also passed to serveObject, be it with an empty
            // method list.
            if (auto it = properties.find(name); it != properties.end())
                for (const BUS_PROPERTY &property : it->second)
                    xml += "<property name=\"" + escapeXml(property.name) + "\" type=\"" + escapeXml(property.type) +
                           "\" access=\"" + (property.set ? "readwrite" : "read") + "\"/>";
            xml += "</interface>";
        }
        // The bus library describes org.freedesktop.DBus.Properties itself.
        return xml;
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // What the served interfaces do not answer (introspection, an
        // unknown member) the bus library answers at once.
        if (gate->holding && answers(message) && !admitted(message)) {
            // Returning true claims the message, so QtDBus sends no error of its own. The caller
            // keeps waiting, and the stored copy is enough to build the reply later.
            gate->held.emplace_back(this, message);
            return true;
        }
        return answer(message, connection);
    }

    // A held call, let in again (held once more while work is running).
    void answerHeld(const QDBusMessage &message) { handleMessage(message, *gate->connection); }

private:
    CALL_GATE *gate;

    // Property calls count as answered here whatever their member or arguments, so a malformed one
    // is held too and gets its error later.
    bool answers(const QDBusMessage &message) const
    {
        return message.interface() == kPropertiesInterface ||
               find(message.interface().toStdString(), message.member().toStdString()) != nullptr;
    }

    // The test sees sender, path and member only. The arguments are not read yet, so args is empty
    // and an admit function cannot decide by them.
    bool admitted(const QDBusMessage &message) const
    {
        if (gate->admit == nullptr)
            return false;
        BUS_CALL call;
        call.sender = message.service().toStdString();
        call.path = message.path().toStdString();
        call.member = message.member().toStdString();
        return (*gate->admit)(call);
    }

    bool answer(const QDBusMessage &message, const QDBusConnection &connection)
    {
        if (message.interface() == kPropertiesInterface)
            return handleProperties(message, connection);
        const BUS_METHOD *method = find(message.interface().toStdString(), message.member().toStdString());
        if (method == nullptr)
            return false;
        BUS_CALL call;
        call.sender = message.service().toStdString();
        call.path = message.path().toStdString();
        call.member = method->name;
        // The expected types joined as they appear in a message: "s" and "a{sv}" give "sa{sv}".
        // The comparison is exact, so a handler can index args by the types it declared.
        std::string wanted;
        for (const std::string &type : method->in)
            wanted += type;
        if (message.signature().toStdString() != wanted || !fromMessage(message, &call.args)) {
            connection.send(message.createErrorReply(
                kInvalidArgs, QString("%1 takes (%2)").arg(message.member(), QString::fromStdString(wanted))));
            return true;
        }
        // The handler runs to its end on this thread before the reply leaves, so a slow one delays
        // the calls behind it.
        send(message, connection, method->handler(call));
        return true;
    }

    // A success is sent only if the caller wants a reply, whereas an error goes out in either
    // case.
    static void send(const QDBusMessage &message, const QDBusConnection &connection, const BUS_REPLY &reply)
    {
        if (message.isReplyRequired() || !reply.ok) {
            if (reply.ok)
                connection.send(message.createReply(toVariants(reply.values)));
            else
                connection.send(message.createErrorReply(QString::fromStdString(reply.errorName),
                                                         QString::fromStdString(reply.errorMessage)));
        }
    }

    // An empty interface name matches any interface, and the first property of that name wins, in
    // the sorted order of the map. Null means there is none.
    const BUS_PROPERTY *findProperty(const std::string &interfaceName, const std::string &name) const
    {
        for (const auto &[served, list] : properties) {
            if (!interfaceName.empty() && served != interfaceName)
                continue;
            for (const BUS_PROPERTY &property : list)
                if (property.name == name)
                    return &property;
        }
        return nullptr;
    }

    bool handleProperties(const QDBusMessage &message, const QDBusConnection &connection)
    {
        BUS_CALL call;
        call.sender = message.service().toStdString();
        call.path = message.path().toStdString();
        call.member = message.member().toStdString();
        std::string signature = message.signature().toStdString();
        // The exact signatures are what make the fixed indexes below valid: "ss" guarantees
        // args[1] for Get, and "ssv" guarantees args[2] for Set.
        bool known = (call.member == "Get" && signature == "ss") || (call.member == "Set" && signature == "ssv") ||
                     (call.member == "GetAll" && signature == "s");
        if (!known || !fromMessage(message, &call.args)) {
            connection.send(message.createErrorReply(kInvalidArgs, "not a property call this object answers"));
            return true;
        }
        const std::string &interfaceName = call.args[0].s;
        if (call.member == "GetAll") {
            BUS_VALUE all = BUS_VALUE::array("{sv}", {});
            // An interface without properties is no error here: the dictionary stays empty and is
            // sent like that.
            if (auto it = properties.find(interfaceName); it != properties.end())
                for (const BUS_PROPERTY &property : it->second) {
                    BUS_REPLY got = property.get(call);
                    // One getter that fails, or does not return exactly one value, ends the whole
                    // GetAll with an error; the entries gathered so far are discarded.
                    if (!got.ok || got.values.size() != 1) {
                        send(message, connection, got.ok ? BUS_REPLY::error(kInvalidArgs, "no value") : got);
                        return true;
                    }
                    BUS_VALUE entry;
                    entry.type = "{sv}";
                    // The value sits inside a variant, so sendAll has to reach for
                    // items[1].items[0] to get at it.
                    entry.items = {BUS_VALUE::string(property.name), BUS_VALUE::variant(got.values[0])};
                    all.items.push_back(std::move(entry));
                }
            sendAll(message, connection, all);
            return true;
        }
        const BUS_PROPERTY *property = findProperty(interfaceName, call.args[1].s);
        if (property == nullptr) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownProperty",
                                                     "no such property: " + message.arguments().value(1).toString()));
            return true;
        }
        if (call.member == "Get") {
            BUS_REPLY got = property->get(call);
            // Get is declared to return a variant, so the bare value from the getter is wrapped.
            // An error passes through unchanged.
            if (got.ok && got.values.size() == 1)
                got.values[0] = BUS_VALUE::variant(got.values[0]);
            send(message, connection, got);
            return true;
        }
        // An empty setter is what marks a property as read-only; introspect uses the same test to
        // announce its access.
        if (!property->set) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.PropertyReadOnly",
                                                     "the property is read-only"));
            return true;
        }
        // The signature check made this argument a "v", and fromVariant stores exactly one item
        // for a variant.
        const BUS_VALUE &value = call.args[2].items.at(0);
        // There is no conversion between types: an "i" sent to a property of type "u" is refused
        // even if the number would fit. The setter can thus rely on the field that belongs to its
        // type.
        if (value.type != property->type) {
            connection.send(message.createErrorReply(
                kInvalidArgs, QString("the property takes %1").arg(QString::fromStdString(property->type))));
            return true;
        }
        send(message, connection, property->set(call, value));
        return true;
    }

    // The dictionary of all properties, written entry by entry (a
    // dictionary's types must be registered ones: string and variant are).
    static void sendAll(const QDBusMessage &message, const QDBusConnection &connection, const BUS_VALUE &all)
    {
        QDBusArgument argument;
        // Written here because writeArgument has no case for "a{sv}". Naming both types first
        // gives even an empty dictionary its full signature.
        argument.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
        for (const BUS_VALUE &entry : all.items) {
            argument.beginMapEntry();
            argument << QString::fromStdString(entry.items[0].s)
                     << QDBusVariant(toVariant(entry.items[1].items[0]));
            argument.endMapEntry();
        }
        argument.endMap();
        connection.send(message.createReply(QList<QVariant>{QVariant::fromValue(argument)}));
    }

    // A call without an interface name takes the first method of that name.
    const BUS_METHOD *find(const std::string &interfaceName, const std::string &member) const
    {
        // The map is sorted by name, so a call without an interface gets the match from the
        // alphabetically first interface, not from the one served first.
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

// Owns the served objects, the watchers and the gate they work with. Incoming calls reach the
// objects through the event loop, while call() goes out and blocks. The hold on calls begins with
// serveArrivedCalls and lasts until releaseHeldCalls, so the two belong together.
class QT_BUS_CONNECTION : public BUS_CONNECTION {
public:
    explicit QT_BUS_CONNECTION(const QDBusConnection &connection) : connection(connection)
    {
        // The parameter hides the member of the same name, hence this->. The address of the
        // parameter would dangle once the constructor returns.
        gate.connection = &this->connection;
    }
    ~QT_BUS_CONNECTION() override
    {
        // Done while the objects still exist, so that QtDBus lets go of them before the map
        // deletes them.
        for (auto &[path, object] : objects)
            connection.unregisterObject(QString::fromStdString(path));
        // The map holds plain pointers, so they are freed by hand. Their slots capture this and
        // must not fire after the connection is gone.
        for (auto &[id, watcher] : watchers)
            delete watcher;
    }

    NAME_RESULT requestName(const std::string &name) override
    {
        QDBusConnectionInterface *bus = connection.interface();
        if (bus == nullptr)
            return NAME_FAILED;
        // With no queueing the answer is final: the name is either owned now or taken by another.
        // With no replacement a later request cannot take it away from this connection.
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
            auto object = std::make_unique<SERVED_OBJECT>(&gate);
            // SingleNode serves this path alone, not the paths below it. If registration fails,
            // the unique_ptr frees the new object and the map is unchanged.
            if (!connection.registerVirtualObject(QString::fromStdString(path), object.get(),
                                                  QDBusConnection::SingleNode))
                return false;
            it = objects.emplace(path, std::move(object)).first;
        }
        // A further interface on the same path joins the existing object; serving the same
        // interface again replaces its method list as a whole.
        it->second->interfaces[interfaceName] = std::move(methods);
        return true;
    }

    bool serveProperties(const std::string &path, const std::string &interfaceName,
                         std::vector<BUS_PROPERTY> list) override
    {
        // Properties attach to an object that exists, so serveObject must have come first for this
        // path.
        auto it = objects.find(path);
        if (it == objects.end())
            return false;
        it->second->properties[interfaceName] = std::move(list);
        return true;
    }

    void withdrawObject(const std::string &path) override
    {
        auto it = objects.find(path);
        if (it == objects.end())
            return;
        connection.unregisterObject(QString::fromStdString(path));
        // A method of the object may be withdrawing it while it answers.
        it->second.release()->deleteLater();
        // The pointer was released above, so erasing frees only the map entry. The path can be
        // served again at once, by a new object.
        objects.erase(it);
    }

    BUS_REPLY call(const std::string &service, const std::string &path, const std::string &interfaceName,
                   const std::string &method, const std::vector<BUS_VALUE> &args, int timeoutMs) override
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QString::fromStdString(service), QString::fromStdString(path), QString::fromStdString(interfaceName),
            QString::fromStdString(method));
        message.setArguments(toVariants(args));
        // Block waits without running the event loop, so calls to the served objects are not
        // handled meanwhile. A timeout comes back as an error message, just like a refusal by the
        // service.
        QDBusMessage answer = connection.call(message, QDBus::Block, timeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage)
            return BUS_REPLY::error(answer.errorName().toStdString(), answer.errorMessage().toStdString());
        BUS_REPLY reply;
        if (!fromMessage(answer, &reply.values))
            return BUS_REPLY::error(kInvalidArgs, "the answer carries a type this connection does not read");
        return reply;
    }

    void serveArrivedCalls(const std::function<bool(const BUS_CALL &)> &admit) override
    {
        // Stays set after this returns, so calls delivered by the event loop between two rounds
        // are held as well.
        gate.holding = true;
        gate.admit = &admit;
        // A copy of the list, because a handler may add or remove entries of the map while it is
        // walked. An object served during the round waits for the next one.
        std::vector<QPointer<SERVED_OBJECT>> served;
        for (auto &[path, object] : objects)
            served.emplace_back(object.get());
        // A call let in may withdraw an object.
        for (const QPointer<SERVED_OBJECT> &object : served)
            if (!object.isNull())
                QCoreApplication::sendPostedEvents(object.data(), QEvent::MetaCall);
        // The function belongs to the caller and may be gone after the return, so its address must
        // not stay behind.
        gate.admit = nullptr;
    }

    void releaseHeldCalls() override
    {
        gate.holding = false;
        std::vector<std::pair<QPointer<SERVED_OBJECT>, QDBusMessage>> held;
        // Empties the gate in one step, so calls held back by later work start a fresh list.
        held.swap(gate.held);
        // Queued on the event loop in their order, after the method now
        // running has answered.
        for (const auto &call : held) {
            const QPointer<SERVED_OBJECT> object = call.first;
            const QDBusMessage message = call.second;
            // The lambda runs after this function has returned, so it takes its own copies of the
            // pointer and the message.
            if (!object.isNull())
                QMetaObject::invokeMethod(
                    object.data(), [object, message] {
                        if (!object.isNull())
                            object->answerHeld(message);
                    },
                    Qt::QueuedConnection);
        }
    }

    int watchConnection(const std::string &uniqueName, std::function<void()> gone) override
    {
        // Watches the unique name of a peer, which leaves the bus together with its connection.
        auto *watcher = new QDBusServiceWatcher(QString::fromStdString(uniqueName), connection,
                                                QDBusServiceWatcher::WatchForUnregistration);
        int id = ++lastWatch;
        watchers[id] = watcher;
        // With the watcher as context the slot is removed along with it, so ending a watch needs
        // no separate disconnect.
        QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher,
                         [this, id, gone = std::move(gone)](const QString &) {
                             // The watch is removed first, so it fires once and its id is already
                             // invalid when gone runs. If gone calls unwatchConnection with that
                             // id, nothing is found and nothing happens.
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
        // Deleted later because this may be running inside a signal of that same watcher.
        it->second->deleteLater();
        watchers.erase(it);
    }

private:
    // A QDBusConnection is a handle to a shared connection, so this copy talks over the same bus
    // link as the one passed in.
    QDBusConnection connection;
    std::map<std::string, std::unique_ptr<SERVED_OBJECT>> objects;
    std::map<int, QDBusServiceWatcher *> watchers;
    // Raised before use, so the first id is 1; ids of ended watches are not handed out again.
    int lastWatch = 0;
    CALL_GATE gate;
};

} // namespace

// Returns null if the bus cannot be reached. The reason goes to *why when the caller passed one,
// with a fixed text if QtDBus gives no message.
std::unique_ptr<BUS_CONNECTION> BUS_CONNECTION::session(std::string *why)
{
    registerBusTypes();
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
