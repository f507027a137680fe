#include "output/frmenviaemailacbr.h"
#include "output/email_comum.h"

#include "output/frmenviaemailporcliente.h"
#include "output/janelas_saida.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/modaddzip.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace email {

QString AssuntoMonitor(const QString& tipo, const QString& cnpjEmitente)
{
    if (tipo == QLatin1String("PDF"))
        return QStringLiteral("RELATORIO");
    if (tipo == QLatin1String("INV"))
        return QStringLiteral("INVENTARIO");
    if (tipo.startsWith(QLatin1String("CCE")))
        return tipo;
    return "MOVIMENTO DO MES: " + tipo + " EMPRESA:" + cnpjEmitente;
}

QString CorpoMonitor(const QString& cnpjEmitente, const QString& tituloPrincipal)
{
    return "EMPRESA:" + cnpjEmitente + " " + tituloPrincipal;
}

bool RespostaMonitorOk(const QStringList& linhas)
{
    return !linhas.isEmpty() && linhas.last().left(2) == QLatin1String("OK");
}

}  // namespace email

namespace {

bool perguntaSeAguarda()
{
    return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar mais 60 segundos?"),
                       dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("Atenção")) == dlg::vbYes;
}

}  // namespace

frmEnviaEmailACBR::frmEnviaEmailACBR(QWidget* parent) : Form(parent)
{
    setObjectName("frmEnviaEmailACBR");
    setWindowTitle(QStringLiteral("Envio de Email"));
    const email::ControlesEnvioMonitor c = email::MontaEnvioMonitor(this);
    txtwDest = c.txtwDest;
    List1 = c.List1;
    Command2 = c.Command2;
    Command1 = c.Command1;
    L_Msg = c.L_Msg;
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setVisible(false);
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmEnviaEmailACBR::Form_Load()
{
    TipoEmail = Var.DocValido.toString();
    Text1->setText(QString(QChar(34)));
    if (auto e = saida::TomaEntregaEmail(QStringLiteral("frmEnviaEmailACBR")))
        List1->addItems(e->anexos);
}

void frmEnviaEmailACBR::Command1_Click() { Unload(); }

void frmEnviaEmailACBR::paraDeEsperar()
{
    L_Msg->setVisible(false);
    Command2->setEnabled(true);
}

void frmEnviaEmailACBR::falha(const QString& descricao)
{
    dlg::MsgBox(descricao, dlg::vbExclamation, QStringLiteral("Atenção"));
}

bool frmEnviaEmailACBR::esperaComandoTomado(acbr::Pedido& pedido)
{
    if (!pedido.AguardaComandoTomado(perguntaSeAguarda, 30, 60)) {
        paraDeEsperar();
        return false;
    }
    return true;
}

bool frmEnviaEmailACBR::esperaResposta(acbr::Pedido& pedido, QStringList* linhas)
{
    L_Msg->clear();
    if (!pedido.AguardaResposta(perguntaSeAguarda, nullptr, {}, 30, 60)) {
        paraDeEsperar();
        return false;
    }
    QString erro;
    const auto lidas = pedido.LeResposta(&erro);
    if (!lidas) {
        falha("70 " + erro);
        return false;
    }
    *linhas = *lidas;
    return true;
}

bool frmEnviaEmailACBR::passo(const QString& comando, const QString& status)
{
    // Each step is an exchange under the channel this window holds for the whole mail.
    acbr::Pedido pedido(L_Msg, &canal_);
    if (!pedido)
        return false;
    // The monitor has not taken the previous command yet: writing now would replace it or
    // be refused, so the step waits for it (never passed over).
    if (pedido.ComandoPendente() && !esperaComandoTomado(pedido))
        return false;
    QString erro;
    if (!pedido.Envia(comando, &erro)) {
        falha("70 " + erro);
        return false;
    }
    L_Msg->setText(status);
    QApplication::processEvents();
    QStringList linhas;
    if (!esperaResposta(pedido, &linhas))
        return false;
    QString junto;
    for (const QString& l : linhas)
        junto += l.trimmed();
    L_Msg->setText(junto.trimmed().toUpper());
    return email::RespostaMonitorOk(linhas);
}

void frmEnviaEmailACBR::AnexaCopia(const QString& origem, const QString& anexo, const QString& falha)
{
    List1->addItem(anexo);
    copias_.append({origem, anexo, falha});
}

bool frmEnviaEmailACBR::copiaAnexos()
{
    if (copias_.isEmpty())
        return true;
    // A month's archive is tens of megabytes: the line goes on while it is copied.
    const modaddzip::Reunindo copiando(L_Msg, QStringLiteral("Aguarde...copiando os anexos..."));
    for (const Copia& c : copias_) {
        if (!fs::CreateFolder(fs::Folder(QFileInfo(c.anexo).path()), true) || !fs::CopyFile(c.origem, c.anexo, true)) {
            paraDeEsperar();
            falha(c.falha);
            return false;
        }
    }
    return true;
}

void frmEnviaEmailACBR::Command2_Click()
{
    L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
    L_Msg->setVisible(true);
    Command2->setEnabled(false);

    const QString dest = txtwDest->text();
    const QStringList destinatarios = dest.isEmpty() ? QStringList() : dest.split(u';');
    if (destinatarios.isEmpty())
        return;
    QStringList anexos;
    for (int i = 0; i < List1->count(); ++i)
        anexos << List1->item(i)->text();
    // A value that could close its argument would hand the monitor commands of its own.
    QStringList valores;
    for (const QString& para : destinatarios)
        valores << para.trimmed().toLower();
    for (const QString& valor : valores + anexos) {
        if (!acbr::ArgumentoSeguro(valor, true)) {
            paraDeEsperar();
            falha("Erro! Destinatário ou arquivo com caractere não permitido: " + valor);
            return;
        }
    }
    const QString q = Text1->text();
    auto entre = [&q](const QString& v) { return q + v + q; };
    const QString assunto = acbr::TextoLivre(email::AssuntoMonitor(TipoEmail, Var.CnpjEmitente));
    const QString corpo = acbr::TextoLivre(email::CorpoMonitor(Var.CnpjEmitente, email::TituloPrincipal()));

    // From here to the answer of the last send the channel is this window's: no other mail's
    // step falls between these, and no other mail's copy replaces an attachment of this one.
    canal_ = acbr::TomaCanalEmail(L_Msg);
    if (!canal_) {
        paraDeEsperar();
        return;
    }
    const auto solta = qScopeGuard([this] { canal_.reset(); });
    if (!copiaAnexos())
        return;
    L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
    {
        acbr::Pedido anterior(L_Msg, &canal_);
        // An answer left from before; under the channel, never another mail's.
        anterior.DescartaResposta();
        // A command left by an earlier operation: the monitor takes it and answers it first, so
        // that its answer is not read as the answer to this e-mail's first step.
        if (anterior.ComandoPendente()) {
            QStringList antiga;
            if (!esperaComandoTomado(anterior) || !esperaResposta(anterior, &antiga))
                return;
            L_Msg->setText(QStringLiteral("AGUARDE... ENVIANDO..."));
        }
    }

    for (const QString& para : destinatarios) {
        L_Msg->setText(QStringLiteral("AGUARDE... INICIANDO NOVO E-MAIL..."));
        if (List1->count() > 0)
            List1->setCurrentRow(0);
        if (!passo(QStringLiteral("EMAIL.Novo"), QStringLiteral("Iniciando novo email"))
            || !passo("EMAIL.AdicionaPara(" + entre(para.trimmed().toLower()) + ")",
                      QStringLiteral("Inserindo Destinatário(s)"))
            || !passo("EMAIL.Assunto(" + entre(assunto) + ")", QStringLiteral("Definindo assunto..."))
            || !passo("EMAIL.TextoAlternativo(" + entre(corpo) + ")",
                      QStringLiteral("Inserindo corpo da mensagem..."))
            || !passo("EMAIL.SetPrioridade(" + entre(QStringLiteral("alta")) + ")",
                      QStringLiteral("Definindo prioridade...")))
            return;
        for (const QString& arquivo : anexos)
            if (!passo("EMAIL.AdicionaAnexo(" + entre(arquivo) + "," + entre(QStringLiteral("Arquivo ZIP")) + ")",
                       QStringLiteral("Anexando....")))
                return;
        if (!passo(QStringLiteral("EMAIL.Enviar"), QStringLiteral("Enviando...")))
            return;
    }
}
