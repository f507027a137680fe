// JsonBag: one JSON object or array with its own parser and serializer. A bag holds an
// ordered list of members (named in an object bag, by position in an array bag); a member's
// value is null, a truth value, a number, a text or another bag.
//
// Keys are QVariants: a text names an object member, a number is a 1-based position, an
// invalid or null QVariant means "append" where that is allowed. Values come back as
// QVariants too: null (QVariant::fromValue(nullptr) is never used: a null is a null
// QVariant of type std::nullptr_t), bool, double, JsonDecimal, QString, or JsonBagPtr.
//
// Every failure is a JsonBagError with a numeric code, the source "JsonBag" and a message:
// 5 misuse of an array or object bag, 6 number conversion, 9 member not found or position
// out of range, 13 malformed JSON text, 51 value that cannot be serialized, 94 null key.
#pragma once

#include <QtCore/QHash>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <stdexcept>
#include <vector>

class JsonBag;
using JsonBagPtr = std::shared_ptr<JsonBag>;

class JsonBagError : public std::runtime_error {
public:
    JsonBagError(int number, const QString& message);
    int number() const { return number_; }
    QString source() const { return QStringLiteral("JsonBag"); }
    QString message() const { return QString::fromUtf8(what()); }

private:
    int number_;
};

// An exact decimal of up to 96 bits of mantissa and 0 to 28 decimal places.
struct JsonDecimal {
    __int128 mantissa = 0;
    int scale = 0;

    // Invariant text ("-12.5"); trailing zeros after the point are not written.
    QString toString() const;
    double toDouble() const;
    // From a JSON number text ("-1.25e3"); false when it does not fit.
    static bool fromText(const QString& text, JsonDecimal& out);
    bool operator==(const JsonDecimal& o) const;
};
Q_DECLARE_METATYPE(JsonDecimal)
Q_DECLARE_METATYPE(JsonBagPtr)

class JsonBag {
public:
    JsonBag() = default;
    static JsonBagPtr New() { return std::make_shared<JsonBag>(); }

    int Count() const { return int(values_.size()); }
    bool DecimalMode() const { return decimalMode_; }
    void setDecimalMode(bool on) { decimalMode_ = on; }
    bool IsArray() const { return isArray_; }
    void setIsArray(bool on);

    QVariant Item(const QVariant& key) const;
    void setItem(const QVariant& key, const QVariant& value);
    void setItem(const QVariant& key, const JsonBagPtr& bag);
    // The child bag stored under key; throws (code 9) when the member is not a bag.
    JsonBagPtr Bag(const QVariant& key) const;

    QString JSON() const;
    void setJSON(const QString& text);

    QString Name(int position) const;
    static QStringList Version() { return {QStringLiteral("1.7")}; }
    JsonBagPtr AddNewArray(const QVariant& key = {});
    JsonBagPtr AddNewObject(const QVariant& key = {});
    void Clear();
    bool Exists(const QVariant& key) const;
    // The member names in order (what iterating the bag yields); code 5 on an array bag.
    QStringList Names() const;
    void Remove(const QVariant& key);

    // The null value as the bag stores and returns it.
    static QVariant Null();
    static bool IsNull(const QVariant& v);

private:
    // depth: how many bags enclose the one being read (the outermost is 1).
    void readObjectMembers(const QString& text, qsizetype& pos, qsizetype len, int depth);
    void readArrayItems(const QString& text, qsizetype& pos, qsizetype len, int depth);
    QVariant readValue(const QString& text, qsizetype& pos, qsizetype len, int depth);
    void write(QString& out, const QString* name, const QVariant& value) const;
    void writeBag(QString& out) const;
    int positionOf(const QVariant& key) const;  // 0-based, -1 when none

    std::vector<QVariant> values_;
    QStringList names_;
    QHash<QString, int> index_;  // name -> 0-based position (object bags)
    bool isArray_ = false;
    bool decimalMode_ = false;

    void reindex();
};
