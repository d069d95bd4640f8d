#pragma once
// Value types and the one exception type of the data access layer.
//
// Values cross the layer as QVariant:
//   invalid QVariant       NULL
//   QString                otString, otLong, otCLOB (an empty text is NULL, as in Oracle)
//   qlonglong              otInteger
//   double                 otFloat
//   QDateTime              otDate (local wall-clock time, whole seconds)
//   QByteArray             otBLOB
//   CursorRef              otCursor (see driver.h)
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace vesk::db {

enum TOracleType { otString, otInteger, otFloat, otDate, otLong, otCLOB, otBLOB, otCursor };

// The text of an error is "ORA-nnnnn: message" as the server gives it.
class EOracleError : public std::runtime_error {
public:
    EOracleError(int code, const QString &message, int line = 0, int position = 0);

    int ErrorCode() const { return code_; }
    // Full text including the "ORA-nnnnn: " prefix.
    QString Message() const { return message_; }
    // 1-based line and column of the failing token in the statement text, 0 when unknown.
    int ErrorLine() const { return line_; }
    int ErrorPosition() const { return position_; }

    // Builds "ORA-%05d: text".
    static QString format(int code, const QString &text);

private:
    int code_;
    QString message_;
    int line_;
    int position_;
};

// The text shown for any error: an Oracle error's full message, else what() as UTF-8.
QString errorText(const std::exception &e);

// Conversions used by the API and the drivers.
QString variantToString(const QVariant &v);
QVariant convertTo(const QVariant &v, TOracleType type);

} // namespace vesk::db
