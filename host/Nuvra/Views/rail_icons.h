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

}  // namespace nuvra::RailIcons
