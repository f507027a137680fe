// What the report windows share: the fixed-pitch font their listings line up in, and the
// busy pointer while a listing runs.
#pragma once

#include <QApplication>
#include <QFont>
#include <QString>
#include <QStringList>

class QListWidget;

#include <functional>

namespace relatorio {

inline QFont FonteFixa()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    return f;
}

// The busy pointer while a listing runs, after one repaint of the window.
class Ampulheta {
public:
    Ampulheta()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~Ampulheta() { QApplication::restoreOverrideCursor(); }
    Ampulheta(const Ampulheta&) = delete;
    Ampulheta& operator=(const Ampulheta&) = delete;
};

// Every line of a listing box, first to last.
QStringList Linhas(const QListWidget* lista);

// Writes the report file of the program folder through escreve (path, error text) and hands
// it, with the PDF of the name given, to the report wizard on the page size of that list index
// (the first unless told). A file that cannot be written is reported under titulo and the
// wizard is not shown.
void EntregaAoAssistente(const QString& nomeTexto, const QString& nomePdf,
                         const std::function<bool(const QString&, QString*)>& escreve, const QString& titulo,
                         int indiceTamanhoPagina = 0);

}  // namespace relatorio
