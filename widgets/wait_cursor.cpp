/*
 * Pushes and pops the wait cursor on Qt's application-wide stack of override cursors.
 */
#include "widgets/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

void BeginWaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void EndWaitCursor() {
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}
