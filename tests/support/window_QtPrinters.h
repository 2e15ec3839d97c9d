/*
 * Writes Qt values as text through PrintTo overloads in the global namespace, where Qt declares
 * these types, so GoogleTest finds them by argument-dependent lookup.
 */
#pragma once

// Readable GoogleTest messages for the Qt values the window tests compare.
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '[';
    // The separator goes before each text but the first: a and b give ["a", "b"], an empty list
    // gives [].
    for (int i = 0; i < texts.size(); ++i)
        *out << (i ? ", \"" : "\"") << texts[i].toStdString() << '"';
    *out << ']';
}

inline void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << 'x' << size.height();
}

inline void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << '(' << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height() << ')';
}
