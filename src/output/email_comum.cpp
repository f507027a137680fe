#include "output/email_comum.h"

#include "platform/fs.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFont>

ListaArquivos::ListaArquivos(QWidget* parent) : QListWidget(parent) {}

void ListaArquivos::Refresh()
{
    clear();
    if (path_.isEmpty() || !fs::FolderExists(path_))
        return;
    addItems(fs::ListFiles(fs::Resolve(path_), pattern_.isEmpty() ? QStringLiteral("*.*") : pattern_));
}

QString ListaArquivos::List(int i) const
{
    const QListWidgetItem* it = item(i);
    return it ? it->text() : QString();
}

QStringList ListaArquivos::Caminhos() const
{
    QStringList out;
    const QString pasta = fs::Folder(fs::Resolve(path_));
    for (int i = 0; i < count(); ++i)
        out << pasta + item(i)->text();
    return out;
}

namespace email {

ContaEmail LeConta()
{
    ContaEmail c;
    const QStringList l = settings::Lines(Var.PastaDados, "email.ini").value_or(QStringList());
    auto linha = [&](int i) { return i < l.size() ? l.at(i) : QString(); };
    c.remetente = linha(0).section(u'|', 0, 0);
    if (const auto s = segredos::Le(QStringLiteral("smtp.senha")))
        c.senha = *s;
    else
        c.senha = linha(1);
    c.servidor = linha(2);
    if (l.size() >= 4)
        c.porta = linha(3);
    c.usuario = linha(4);
    return c;
}

bool CanalClienteEmail()
{
    const auto linha = settings::FirstLine(Var.PastaPrograma, "email.ini");
    return linha && linha->startsWith(u'1');
}

QString NomeArquivo(const QString& caminho)
{
    const QString p = fs::FromWindowsPath(caminho);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

}  // namespace email
