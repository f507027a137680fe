#include "output/frmenviaemailporcliente.h"

#include "nfe/danfe.h"

#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "output/frmnfeenviamailacbr.h"
#include "output/monitor_acbr.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QDate>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace email {

QString LinhaNota(const QString& data, const QString& nfnr, const QString& serie, const QString& chave)
{
    return campo(data, 11) + campo(nfnr, 7) + campo(serie, 6) + campo(chave, 60);
}

QString DigitosCpfCnpj(const QString& cpf)
{
    if (cpf.size() == 14)
        return cpf.mid(0, 3) + cpf.mid(4, 3) + cpf.mid(8, 3) + cpf.mid(12, 2);
    return cpf.mid(0, 2) + cpf.mid(3, 3) + cpf.mid(7, 3) + cpf.mid(11, 4) + cpf.mid(16, 2);
}

QString TituloPrincipal()
{
    for (QWidget* w : Forms::all())
        if (auto* m = qobject_cast<QMainWindow*>(w))
            return m->windowTitle();
    // No main window (a window run on its own): the title as the start-up builds it, without
    // disturbing the issuer values that the loading also sets.
    const QString cnpj = Var.CnpjEmitente, crt = Var.CrtEmitente;
    const QString titulo = settings::CarregaEmpresa();
    Var.CnpjEmitente = cnpj;
    Var.CrtEmitente = crt;
    return titulo;
}

}  // namespace email

frmenviaemailporcliente::frmenviaemailporcliente(QWidget* parent) : Form(parent)
{
    setObjectName("frmenviaemailporcliente");
    setWindowTitle(QStringLiteral("Envia XML por email"));
    auto* g = new QGridLayout(this);
    txtCdCli = new QLineEdit(this);
    txtCdCli->setObjectName("txtCdCli");
    txtNmCli = new QLineEdit(this);
    txtNmCli->setObjectName("txtNmCli");
    Command1 = new QPushButton(QStringLiteral("F2 = Busca Cliente"), this);
    Command1->setObjectName("Command1");
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Label2 = new QLabel(email::LinhaNota("Emissão", "Nf No", "Serie", "Chave de Acesso"), this);
    Label2->setObjectName("Label2");
    Label2->setFont(fixa);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(fixa);
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    Command3 = new QPushButton(QStringLiteral("ENVIAR NFs SELECIONADAS"), this);
    Command3->setObjectName("Command3");
    frmsg = new QFrame(this);
    frmsg->setObjectName("frmsg");
    frmsg->setFrameShape(QFrame::Box);
    (new QVBoxLayout(frmsg))->addWidget(new QLabel(QStringLiteral("Aguarde... Coletando Informações"), frmsg));
    frmsg->setVisible(false);
    Command4 = new QPushButton(QStringLiteral("Command4"), this);
    Command4->setObjectName("Command4");
    Command4->setVisible(false);
    // Nothing makes this button visible: the batch PDF window is reached only through it.
    Command2 = new QPushButton(QStringLiteral("Envia somente PDF"), this);
    Command2->setObjectName("Command2");
    Command2->setVisible(false);

    g->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    g->addWidget(txtCdCli, 0, 1);
    g->addWidget(txtNmCli, 0, 2);
    g->addWidget(Command1, 0, 3);
    g->addWidget(Label2, 1, 0, 1, 4);
    g->addWidget(List1, 2, 0, 1, 4);
    g->addWidget(frmsg, 3, 0, 1, 4);
    g->addWidget(Command3, 4, 3);
    resize(760, 420);
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    onChange(txtCdCli, [this] { txtCdCli_Change(); });
}

void frmenviaemailporcliente::Form_Load() {}

void frmenviaemailporcliente::Form_KeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F2) {
        e->accept();
        Command1_Click();
    }
}

void frmenviaemailporcliente::Command1_Click()
{
    janelas::Abre(QStringLiteral("frmbuscacli"));
    txtCdCli->setText(Var.RetornoBusca.toString());
    txtCdCli->setFocus();
}

void frmenviaemailporcliente::Command2_Click() { janelas::Abre(QStringLiteral("frmgerapdf")); }

void frmenviaemailporcliente::txtCdCli_Change()
{
    const QString codigo = txtCdCli->text();
    if (!vb::IsNumeric(codigo))
        return;
    const qlonglong cd = qlonglong(vb::Val(codigo));
    db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
    auto cli = banco->OpenRecordset(
        QStringLiteral("select nmcli, email, cpf from clientes where tipo = 'C' and cdcli = ? order by cdcli"), {cd});
    if (!cli.Eof()) {
        txtNmCli->setText(cli["nmcli"].toString());
        Var.EmailCliente = cli["email"].toString();
        Var.CpfCnpjSemMascara = email::DigitosCpfCnpj(cli["cpf"].toString());
    } else {
        Var.CpfCnpjSemMascara.clear();
        txtNmCli->clear();
        Var.EmailCliente.clear();
    }
    List1->clear();
    auto rs = banco->OpenRecordset(
        QStringLiteral("select dte, nfnr, serie, Chave from nf_dados where ok = 'S' and cdcli = ? order by dte desc"),
        {cd});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QDate d = QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate);
        List1->addItem(email::LinhaNota(d.isValid() ? d.toString("dd/MM/yyyy") : rs["dte"].toString(),
                                        rs["nfnr"].toString(), rs["serie"].toString(), rs["Chave"].toString()));
    }
}

namespace {

QString mesDaLinha(const QString& linha)
{
    const QDate d = QDate::fromString(linha.left(10), "dd/MM/yyyy");
    return d.isValid() ? d.toString("MMyyyy") : QString();
}

using email::atencao;

}  // namespace

void frmenviaemailporcliente::Command3_Click()
{
    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        EnviaPeloMonitor();
        return;
    }
    if (!acbr::Instalado()) {
        atencao(QStringLiteral("--- ERRO --- COMPONENTE GERADOR DO PDF NÃO CONFIGURADO!"), QStringLiteral("ATENÇÃO"));
        return;
    }
    frmsg->setVisible(true);
    QApplication::processEvents();
    Anexos.clear();
    for (int i = 0; i < List1->count(); ++i) {
        if (!List1->item(i)->isSelected())
            continue;
        const QString linha = List1->item(i)->text();
        Var.AnoMesNota = mesDaLinha(linha);
        const QString chave = linha.mid(24, 44).trimmed();
        const QString pasta = fs::Folder(Var.PastaAutorizados) + Var.AnoMesNota + "/";
        const QString xml = pasta + chave + "-procnfe.xml";
        // A cancelled NF-e goes with its cancellation's PDF, never the DANFE kept at issue.
        const auto cancelada = danfe::PdfDaCancelada(fs::Resolve(pasta), chave, dlg::vbExclamation);
        if (cancelada && cancelada->isEmpty()) {
            frmsg->setVisible(false);
            return;
        }
        const QString pdf = cancelada ? *cancelada : pasta + chave + "-nfe.pdf";
        if (!fs::FileExists(pdf)) {
            if (!fs::FileExists(xml)) {
                frmsg->setVisible(false);
                atencao("--- ERRO --- A NF-e abaixo não está autorizada!\r\n" + linha);
                return;
            }
            QString erro;
            const QString xmlReal = fs::Resolve(xml);
            const auto argumento = acbr::ArgumentoSemAspas(xmlReal);
            if (!argumento) {
                frmsg->setVisible(false);
                atencao("Erro! Caminho inválido para o gerador do PDF:\r\n" + xmlReal);
                return;
            }
            // Kept until the PDF is whole and the monitor's answer read.
            auto pedido = danfe::EnviaComando("nfe.imprimirdanfepdf(" + *argumento + ")", &erro);
            if (!pedido) {
                frmsg->setVisible(false);
                atencao("70 " + erro);
                return;
            }
            const QString gerado = acbr::PastaPdf() + linha.mid(24, 44) + "-nfe.pdf";
            const bool veio = acbr::EsperaAteVirarMinuto([&] { return acbr::PdfCompleto(gerado); }, [] {
                return dlg::MsgBox(QStringLiteral("Falha ao anexar NF-e! Deseja tentar novamente?"),
                                   dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("Atenção")) == dlg::vbYes;
            });
            if (!veio) {
                pedido->Desiste();
                frmsg->setVisible(false);
                return;
            }
            if (!fs::MoveFile(gerado, pdf)) {
                frmsg->setVisible(false);
                atencao("75 Não foi possível mover " + gerado + " para " + pdf);
                return;
            }
        }
        Anexos << fs::Resolve(xml) << fs::Resolve(pdf);
    }
    Command4_Click();
}

void frmenviaemailporcliente::Command4_Click()
{
    frmsg->setVisible(false);
    QApplication::processEvents();
    email::EntregaAnexos(Anexos, QStringLiteral("*.*"), QStringLiteral("Nota Fiscal Eletronica"),
                         "Notificacao de emissao de Nota Fiscal Eletronica - " + email::TituloPrincipal().left(40));
}

void frmenviaemailporcliente::EnviaPeloMonitor()
{
    frmNfeEnviaMailAcbr w;
    w.Load();
    for (int i = 0; i < List1->count(); ++i) {
        if (!List1->item(i)->isSelected())
            continue;
        const QString linha = List1->item(i)->text();
        Var.AnoMesNota = mesDaLinha(linha);
        // As the file is spelt on disk, for a monitor that does not ignore case.
        w.List1->addItem(fs::Resolve(fs::Folder(Var.PastaAutorizados) + Var.AnoMesNota + "/"
                                     + linha.mid(24, 44).trimmed() + "-procnfe.xml"));
    }
    w.txtwDest->setText(Var.EmailCliente);
    dlg::ShowModal(&w);
}
