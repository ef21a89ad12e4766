// The few symbols the journal window draws itself, as plain shapes on a transparent square. Sidebar
// rows tint them with their own colours; elsewhere they are drawn in the colour given.
#pragma once

#include <QColor>
#include <QIcon>

namespace nuvra::RailIcons {

QIcon sun(const QColor& color = Qt::black);         // today
QIcon grid(const QColor& color = Qt::black);        // activity
QIcon snowflake(const QColor& color = Qt::black);  // a frozen day
QIcon ellipsis(const QColor& color = Qt::black);    // more
QIcon history(const QColor& color = Qt::black);     // an entry's revision history
QIcon warning(const QColor& color = Qt::black);     // conflicts wait
QIcon chevron(const QColor& color = Qt::black);     // goes on
QIcon seal(const QColor& color = Qt::black);        // nothing left to review
QIcon book(const QColor& color = Qt::black);        // a journal
QIcon plus(const QColor& color = Qt::black);        // a new journal
QIcon sliders(const QColor& color = Qt::black);     // manage the journals
QIcon tray(const QColor& color = Qt::black);        // the workspace
QIcon pencil(const QColor& color = Qt::black);      // rename
QIcon trash(const QColor& color = Qt::black);       // delete

}  // namespace nuvra::RailIcons
