#include "output/frmgerapdf.h"

#include "nfe/danfe.h"

#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace email {

bool LinhaPdfDaNota(const QString& linha, const QString& chave, const QString& cnpjEmitente, QString* caminhoPdf)
{
    static const QString kOk = QStringLiteral("OK: Arquivo criado em:");
    if (!linha.startsWith(kOk))
        return false;
    const QString caminho = linha.mid(23).trimmed();
    // The monitor names the PDF after the key; the key's place in the line depends on the
    // length of the PDF folder, so it is taken from the file name.
    const QString nome = email::NomeArquivo(caminho);
    if (nome.size() < 44 || chave.size() < 34)
        return false;
    const QString chavePdf = nome.left(44);
    if (chavePdf.mid(6, 14) != cnpjEmitente || chavePdf.mid(22, 3) != chave.mid(22, 3)
        || chavePdf.mid(25, 9) != chave.mid(25, 9))
        return false;
    if (caminhoPdf)
        *caminhoPdf = fs::FromWindowsPath(caminho);
    return true;
}

}  // namespace email

namespace {

using email::atencao;
using email::campo;

}  // namespace

frmgerapdf::frmgerapdf(QWidget* parent) : Form(parent)
{
    setObjectName("frmgerapdf");
    setWindowTitle(QStringLiteral("Modulo de envio de DANFE em PDF por email"));
    txtdti = campos::Data(this, "txtdti");
    txtdtf = campos::Data(this, "txtdtf");
    // The period's boxes share one caption; a refusal names each by these.
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = new QPushButton(QStringLiteral("Listar NFs"), this);
    Command1->setObjectName("Command1");
    Command2 = new QPushButton(QStringLiteral("Criar PDF"), this);
    Command2->setObjectName("Command2");
    Command3 = new QPushButton(QStringLiteral("Enviar"), this);
    Command3->setObjectName("Command3");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->setFont(QFont(QStringLiteral("Courier New")));
    List1->setSelectionMode(QAbstractItemView::MultiSelection);

    auto* g = new QGridLayout(this);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período"), this));
    periodo->addWidget(txtdti);
    periodo->addWidget(txtdtf);
    periodo->addWidget(Command1);
    periodo->addStretch();
    g->addLayout(periodo, 0, 0);
    g->addWidget(List1, 1, 0);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(Command2);
    botoes->addWidget(Command3);
    g->addLayout(botoes, 2, 0);
    resize(720, 420);

    setEnterAsTab();
    setEscCloses();
    markFocusAll();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmgerapdf::Form_Load()
{
    txtdti->setDate(clk::Date().addDays(-30));
    txtdtf->setDate(clk::Date());
    List1->clear();
}

void frmgerapdf::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    List1->clear();
    try {
        db::DatabasePtr banco = db::OpenDatabase(settings::CaminhoDados());
        auto rs = banco->OpenRecordset(
            QStringLiteral("select dte, nfnr, serie, Chave from nf_dados where ok = 'S' and dte >= ? and dte <= ? "
                           "order by dte"),
            {db::DateIso(txtdti->date()), db::DateIso(txtdtf->date())});
        for (; !rs.Eof(); rs.MoveNext()) {
            const QDate d = QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate);
            List1->addItem(campo(d.isValid() ? d.toString("dd/MM/yyyy") : rs["dte"].toString(), 11)
                           + campo(rs["nfnr"].toString(), 7) + campo(rs["serie"].toString(), 6)
                           + campo(rs["Chave"].toString(), 60));
        }
    } catch (const db::DbError& e) {
        atencao(e.message());
    }
    List1->selectAll();
}

void frmgerapdf::Command2_Click()
{
    // The window takes no input while the monitor is awaited.
    const QList<QWidget*> controles{txtdti, txtdtf, Command1, Command2, Command3, List1};
    for (QWidget* c : controles)
        c->setEnabled(false);
    criaPdfs();
    for (QWidget* c : controles)
        c->setEnabled(true);
}

void frmgerapdf::criaPdfs()
{
    Anexos.clear();
    QStringList faltam;  // the invoices whose answer named no PDF, with the answer
    for (int i = 0; i < List1->count(); ++i) {
        if (!List1->item(i)->isSelected())
            continue;
        const QString linha = List1->item(i)->text();
        const QDate data = QDate::fromString(linha.left(10), "dd/MM/yyyy");
        const QString chave = linha.mid(24, 44).trimmed();
        Var.AnoMesNota = data.isValid() ? data.toString("MMyyyy") : QString();
        const QString pasta = fs::Folder(Var.PastaAutorizados) + Var.AnoMesNota + "/";
        const QString xml = fs::Resolve(pasta + chave + "-procnfe.xml");
        const QString pdf = fs::Resolve(pasta + chave + "-nfe.pdf");

        if (!acbr::Instalado()) {
            atencao(QStringLiteral("Erro! Componente Gerador do PDF não instalado! Contate o suporte!"));
            return;
        }
        // A cancelled NF-e goes with its cancellation's PDF, never the DANFE kept at issue.
        if (const auto cancelada = danfe::PdfDaCancelada(fs::Resolve(pasta), chave, dlg::vbExclamation)) {
            if (cancelada->isEmpty())
                return;
            Anexos << *cancelada;
            continue;
        }
        if (fs::FileExists(pdf)) {
            Anexos << pdf;
            continue;
        }
        // A path that could close the command early would hand the monitor another command.
        const auto argumento = acbr::ArgumentoSemAspas(xml);
        if (!argumento) {
            atencao("Erro! Caminho inválido para o gerador do PDF:\r\n" + xml);
            return;
        }
        QString erro;
        auto pedido = danfe::EnviaComando("nfe.imprimirdanfepdf(" + *argumento + ")", &erro);
        if (!pedido) {
            atencao("70 " + erro);
            return;
        }
        const bool respondeu = pedido->AguardaRespostaAteVirarMinuto([] {
            return dlg::MsgBox(QStringLiteral("Erro! Modulo ACBrMonitorPlus não está respondendo!\r"
                                              "Deseja aguardar pois mais 60 segundos?"),
                               dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                               QStringLiteral("Atenção")) == dlg::vbYes;
        });
        if (!respondeu)
            return;
        const auto resposta = pedido->LeResposta(&erro);
        if (!resposta) {
            atencao("70 " + erro);
            return;
        }
        bool criado = false;
        for (const QString& l : *resposta) {
            QString gerado;
            if (!email::LinhaPdfDaNota(l, chave, Var.CnpjEmitente, &gerado))
                continue;
            if (!fs::MoveFile(gerado, pdf)) {
                atencao("75 Não foi possível mover " + gerado + " para " + pdf);
                return;
            }
            criado = true;
            break;
        }
        if (criado) {
            Anexos << pdf;
            continue;
        }
        // An error answer, or a PDF of another invoice: nothing to attach for this one.
        const QString motivo = vb::Trim(resposta->join(QStringLiteral(" ")));
        faltam << QStringLiteral("NF %1 série %2: %3")
                      .arg(vb::Trim(linha.mid(11, 7)), vb::Trim(linha.mid(18, 6)),
                           motivo.isEmpty() ? QStringLiteral("o monitor não informou o PDF") : motivo);
    }
    if (!faltam.isEmpty()) {
        atencao(QStringLiteral("Erro! %1 PDF(s) não foram criados:\r\n").arg(faltam.size()) + faltam.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\nSomente os %1 PDF(s) criados serão enviados.").arg(Anexos.size()));
        return;
    }
    dlg::MsgBox(QStringLiteral("PDFs criados com sucesso!"), dlg::vbInformation, QStringLiteral("Atenção"));
}

void frmgerapdf::Command3_Click()
{
    email::EntregaAnexos(Anexos, QStringLiteral("*.pdf"), QStringLiteral("Danfe"));
}
