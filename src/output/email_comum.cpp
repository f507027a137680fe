#include "output/email_comum.h"

#include "platform/dialogs.h"

#include <QPushButton>

#include <QListWidget>

#include <QLineEdit>

#include <QLabel>

#include <QHBoxLayout>

#include <QGridLayout>

#include "platform/fs.h"
#include "shell/segredos.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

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

ControlesEnvioMonitor MontaEnvioMonitor(QWidget* janela)
{
    ControlesEnvioMonitor c;
    auto* g = new QGridLayout(janela);
    c.txtwDest = new QLineEdit(janela);
    c.txtwDest->setObjectName("txtwDest");
    c.List1 = new QListWidget(janela);
    c.List1->setObjectName("List1");
    c.List1->setFont(QFont(QStringLiteral("Courier New")));
    c.Command2 = new QPushButton(QStringLiteral("Enviar"), janela);
    c.Command2->setObjectName("Command2");
    c.Command1 = new QPushButton(QStringLiteral("Voltar"), janela);
    c.Command1->setObjectName("Command1");
    c.L_Msg = new QLabel(QStringLiteral("AGUARDE... ENVIANDO..."), janela);
    c.L_Msg->setObjectName("L_Msg");
    c.L_Msg->setWordWrap(true);  // the monitor's answer, however long, within the window
    c.L_Msg->setVisible(false);
    g->addWidget(new QLabel(QStringLiteral("Destinatário(s)"), janela), 0, 0);
    g->addWidget(c.txtwDest, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Anexos"), janela), 1, 0, Qt::AlignTop);
    g->addWidget(c.List1, 1, 1);
    g->addWidget(c.L_Msg, 2, 0, 1, 2);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(c.Command2);
    b->addWidget(c.Command1);
    g->addLayout(b, 3, 0, 1, 2);
    janela->resize(600, 360);
    return c;
}

QString campo(const QString& v, int n) { return v.left(n).leftJustified(n, u' '); }

void atencao(const QString& texto, const QString& titulo)
{
    dlg::MsgBox(texto, dlg::vbExclamation, titulo);
}

}  // namespace email
