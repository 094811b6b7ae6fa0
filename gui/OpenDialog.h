#pragma once
// The open-file dialog of the console and the configuration dialog, with the filters written as
// the original desktop writes them ("Scripts (*.OCL)|*.OCL|Any File (*.*)|*.*"). Patterns match
// without regard to case, as they do there, and "*.*" matches every file.
#include <QString>

class QWidget;

// Window thread. The chosen file's full name, or an empty string when the operator cancelled.
QString RunOpenDialog(QWidget* parent, const QString& filter, const QString& defaultExtension,
                      const QString& initialDirectory = QString());

// The filter in Qt's form: "Scripts (*.OCL *.ocl);;Any File (*)".
QString QtFilter(const QString& filter);
