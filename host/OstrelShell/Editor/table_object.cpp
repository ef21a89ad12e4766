/*
 * Carries a table's ordinal and source in a character format and passes both to sizer_ to size the
 * object in the text.
 */
#include "OstrelShell/Editor/table_object.h"

#include "OstrelShell/Editor/image_object.h"

namespace ostrel::shell {

QTextCharFormat TableObject::format(qsizetype ordinal, const QString& source) {
  QTextCharFormat format;
  format.setObjectType(objectType);
  format.setProperty(ordinalProperty, qlonglong(ordinal));
  format.setProperty(sourceProperty, source);
  return format;
}

// The column width is taken from the document at each call, not stored.
QSizeF TableObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) {
  return sizer_(format.property(ordinalProperty).toLongLong(), format.property(sourceProperty).toString(),
                columnWidth(*doc));
}

}  // namespace ostrel::shell

#include "moc_table_object.cpp"
