#include "output/frmenviaemail.h"

#include "output/email_comum.h"
#include "output/janelas_saida.h"
#include "output/smtp.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

frmenviaemail::frmenviaemail(QWidget* parent) : Form(parent)
{
    setObjectName("frmenviaemail");
    setWindowTitle(QStringLiteral("Envio de  e-mail"));
    auto* g = new QGridLayout(this);
    auto campo = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        return e;
    };
    txtde = campo("txtde");
    txtsenha = campo("txtsenha");
    txtsenha->setEchoMode(QLineEdit::Password);
    txtservidor = campo("txtservidor");
    txtporta = campo("txtporta");
    txtpara = campo("txtpara");
    txtassunto = campo("txtassunto");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // One line of one font per path: laid out from the first, not path by path (a month's files).
    List1->setUniformItemSizes(true);
    txtmsg = new QPlainTextEdit(this);
    txtmsg->setObjectName("txtmsg");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    // A failure's text is long (its code, its cause, what to check): it wraps within the window.
    Label2->setWordWrap(true);
    Command1 = new QPushButton(QStringLiteral("Enviar"), this);
    Command1->setObjectName("Command1");
    File1 = new ListaArquivos(this);
    File1->setObjectName("File1");
    Command2 = new QPushButton(QStringLiteral("Command2"), this);
    Command2->setObjectName("Command2");
    for (QWidget* w : {static_cast<QWidget*>(txtsenha), static_cast<QWidget*>(txtservidor),
                       static_cast<QWidget*>(txtporta), static_cast<QWidget*>(File1),
                       static_cast<QWidget*>(Command2)})
        w->setVisible(false);

    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("De:"), this), r, 0);
    g->addWidget(txtde, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Para"), this), r, 0);
    g->addWidget(txtpara, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Assunto"), this), r, 0);
    g->addWidget(txtassunto, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Anexo"), this), r, 0);
    g->addWidget(List1, r++, 1);
    g->addWidget(new QLabel(QStringLiteral("Mensagem"), this), r, 0);
    g->addWidget(txtmsg, r++, 1);
    g->addWidget(Label2, r++, 0, 1, 2);
    g->addWidget(Command1, r++, 1, Qt::AlignRight);
    resize(620, 460);

    setEnterAsTab();
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmenviaemail::Form_Load()
{
    File1->Refresh();
    Label2->clear();
    const email::ContaEmail c = email::LeConta();
    txtde->setText(c.remetente);
    txtsenha->setText(c.senha);
    txtservidor->setText(c.servidor);
    txtporta->setText(c.porta);
    if (c.usuario.trimmed().isEmpty()) {
        UsuarioSmtp.clear();
        dlg::MsgBox(QStringLiteral("Erro! Conta email não está corretamente configurada!"), dlg::vbCritical,
                    QStringLiteral("Atenção"));
    } else {
        UsuarioSmtp = c.usuario.trimmed().toLower();
    }
    // An opener that reaches this window by name hands its attachments over here.
    if (auto e = saida::TomaEntregaEmail(QStringLiteral("frmenviaemail"))) {
        List1->clear();
        // Filled a few thousand at a time, a step of the opener's run taken between (a month's
        // files are tens of thousands).
        constexpr qsizetype kLote = 4096;
        for (qsizetype i = 0; i < e->anexos.size(); i += kLote) {
            if (i > 0)
                fs::ProgressStep();
            List1->addItems(e->anexos.mid(i, kLote));
        }
        if (!e->pastaArquivos.isEmpty()) {
            File1->setPath(e->pastaArquivos);
            File1->setPattern(e->padraoArquivos);
            File1->Refresh();
        }
    }
}

void frmenviaemail::Form_Activate() { File1->Refresh(); }
void frmenviaemail::Command2_Click() { File1->Refresh(); }

void frmenviaemail::Command1_Click()
{
    for (int i = 0; i < List1->count(); ++i) {
        if (!fs::FileExists(List1->item(i)->text())) {
            dlg::MsgBox(QStringLiteral("Erro ao gerar o PDF! Volte na tela anterior de clique no botão ENVIAR NFs "
                                       "SELECIONADA(S) novamente!"),
                        dlg::vbInformation, QStringLiteral("Atenção"));
            Unload();
            return;
        }
    }
    const QString para = txtpara->text();
    if (para.isEmpty())
        return;
    const QStringList destinatarios = para.split(u';');
    QStringList falhas;
    for (const QString& d : destinatarios) {
        DestinatarioAtual = d;
        if (!EnviaParaDestinatario())
            falhas << (d.trimmed().isEmpty() ? QStringLiteral("(vazio)") : d.trimmed()) + QStringLiteral(" (") +
                          Label2->text() + u')';
    }
    // The last recipient's result must not hide an earlier one's failure.
    if (destinatarios.size() > 1 && !falhas.isEmpty())
        Label2->setText(QStringLiteral("Não enviado para: ") + falhas.join(QStringLiteral("; ")));
}

bool frmenviaemail::EnviaParaDestinatario()
{
    Label2->setText(QStringLiteral("Aguarde...Preparando...."));
    smtp::Conta conta;
    conta.servidor = txtservidor->text();
    const double porta = vb::NumeroDigitado(txtporta->text()).value_or(0);
    conta.porta = porta >= 0 && porta <= 65535 ? int(porta) : 0;
    conta.usuario = UsuarioSmtp;
    conta.senha = txtsenha->text();
    smtp::Mensagem m;
    m.para = DestinatarioAtual.trimmed().toLower();
    m.de = txtde->text().toLower();
    m.assunto = txtassunto->text();
    m.corpo = txtmsg->toPlainText();
    Label2->setText(QStringLiteral("Anexando...."));
    QApplication::processEvents();
    for (int i = 0; i < List1->count(); ++i) {
        List1->setCurrentRow(i);
        m.anexos << List1->item(i)->text();
    }
    Label2->setText(QStringLiteral("Enviando para : ") + DestinatarioAtual);
    QApplication::processEvents();
    const smtp::Resultado r = smtp::Envia(conta, m, [] { QApplication::processEvents(); });
    if (!r.ok) {
        Label2->setText(QString::number(r.numero) + " " + r.descricao);
        return false;
    }
    try {
        GravaLogEnvio();
    } catch (const db::DbError& e) {
        Label2->setText(QString::number(int(e.kind())) + " " + e.message());
        return false;
    }
    Label2->setText(QStringLiteral("email enviado com sucesso ..."));
    return true;
}

void frmenviaemail::GravaLogEnvio()
{
    db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
    for (int i = 0; i < List1->count(); ++i) {
        const QString nome = email::NomeArquivo(List1->item(i)->text());
        if (nome.mid(44, 8).toLower() != QLatin1String("-procnfe"))
            continue;
        banco->Execute(QStringLiteral("insert into envio_email (Chave, dt, hr, Para, nmusu) values (?, ?, ?, ?, ?)"),
                       {nome.left(44), db::DateIso(clk::Date()), clk::Time().toString("HH:mm:ss"),
                        DestinatarioAtual.trimmed(), Var.UsuarioLogado});
    }
}
