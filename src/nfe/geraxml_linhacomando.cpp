// Writing the request of a saved invoice without the invoice window: the support tool and
// checks run the same writer as the window, with the window's fields taken from what the
// invoice saved.
#include "nfe/geraxml.h"
#include "nfe/acoes_nfe.h"
#include "nfe/geraxml_interno.h"

#include "invoice/saida_quadro.h"
#include "invoice/totais_nota.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDir>
#include <QTextStream>

namespace nfe {

namespace {

// The dialogs on the terminal: messages are printed, questions read from the input.
class DialogosTerminal : public dlg::Handler {
public:
    DialogosTerminal(QTextStream& in, QTextStream& out) : in_(in), out_(out) {}
    int onMsgBox(const QString& prompt, int buttons, const QString& title) override
    {
        out_ << title << ": " << QString(prompt).replace(QLatin1String("\r\n"), QLatin1String(" ")) << Qt::endl;
        const int tipo = buttons & 7;
        if (tipo == dlg::vbYesNo || tipo == dlg::vbYesNoCancel) {
            out_ << "(S/N)? " << Qt::flush;
            const QString r = in_.readLine();
            return vb::UCase(vb::Trim(r)).startsWith(QLatin1Char('S')) ? dlg::vbYes : dlg::vbNo;
        }
        return dlg::SafeAnswer(buttons);
    }
    std::optional<QString> onInputBox(const QString& prompt, const QString& title, const QString&) override
    {
        out_ << title << ": " << QString(prompt).replace(QLatin1String("\r\n"), QLatin1String(" ")) << " "
             << Qt::flush;
        const QString r = in_.readLine();
        if (r.isNull())
            return std::nullopt;
        return r;
    }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }
    int onModal(QDialog*) override { return 0; }

private:
    QTextStream& in_;
    QTextStream& out_;
};

}  // namespace

bool NotaTelaDoBanco(const QString& serie, const QString& nfnr, NotaTela* tela, QString* erro)
{
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        auto cab = banco->OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"),
                                        {vb::Trim(serie), detail::SemZerosEsquerda(nfnr)});
        if (cab.Eof()) {
            if (erro)
                *erro = QStringLiteral("Nota fiscal ") + serie + QLatin1Char('/') + nfnr +
                        QStringLiteral(" não encontrada.");
            return false;
        }
        NotaTela t;
        t.txtchave = vb::Trim(cab["Chave"].toString());
        t.txtSerie = vb::Trim(cab["serie"].toString());
        t.txtnfnr = vb::Trim(cab["nfnr"].toString());
        t.txtNatOp = cab["natop"].toString();
        t.txtpcons = vb::Trim(cab["tpcons"].toString());
        t.txtemis = vb::Trim(cab["finemis"].toString());
        t.txtmsg2 = saida::JuntaMensagem(cab["MSG1"].value(), cab["MSG2"].value(), cab["MSG3"].value(),
                                         cab["msg4"].value());
        t.txtVrNF = vb::Format(cab["vrnf"].toDouble(), QStringLiteral("Currency"));

        // The Simples Nacional statements, as the invoice window's totals write them.
        std::vector<totais::LinhaProduto> produtos;
        std::vector<totais::LinhaServico> servicos;
        auto rs = banco->OpenRecordset(
            QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? order by nritemnf"),
            {t.txtnfnr, t.txtSerie});
        for (; !rs.Eof(); rs.MoveNext()) {
            if (vb::Trim(rs["tipoprod"].toString()).toUpper() == QLatin1String("S"))
                servicos.push_back(totais::LeServico(rs));
            else
                produtos.push_back(totais::LeProduto(rs));
        }
        totais::Entradas e;
        e.ufcli = cab["uf"].toString();
        auto emp = banco->OpenRecordset(QStringLiteral("select Crt from empresa"));
        if (!emp.Eof())
            e.form = vb::Left(vb::Trim(emp[0].toString()), 1);
        e.msg2 = t.txtmsg2;
        const totais::Resultado r = totais::CalculaTotais(produtos, servicos, e);
        if (r.completo) {
            t.Text5 = r.text5;
            t.Text6 = r.text6;
            t.Text7 = r.text7;
        }
        *tela = t;
        return true;
    } catch (const db::DbError& e) {
        if (erro)
            *erro = e.message();
        return false;
    }
}

int GeraXmlLinhaComando(const QStringList& args, QTextStream& in, QTextStream& out)
{
    if (args.size() < 4) {
        out << "uso: nfe_geraxml PASTA_DADOS MODO SERIE NUMERO [PASTA_PROGRAMA]" << Qt::endl
            << "  MODO: 1 normal, 2 contingencia, 3 em processamento, V espelho" << Qt::endl;
        return 2;
    }
    const QString modo = vb::UCase(vb::Trim(args[1]));
    if (modo != QLatin1String("1") && modo != QLatin1String("2") && modo != QLatin1String("3") &&
        modo != QLatin1String("V")) {
        out << "Modo de emissao invalido: " << args[1] << Qt::endl;
        return 2;
    }
    Var.PastaDados = fs::Folder(QDir(args[0]).absolutePath());
    Var.PastaPrograma =
        args.size() > 4 ? fs::Folder(QDir(args[4]).absolutePath()) : settings::ProgramFolder();
    if (!fs::FileExists(settings::CaminhoDados())) {
        out << "dados.mdb nao encontrado em " << Var.PastaDados << Qt::endl;
        return 1;
    }
    settings::CarregaConfiguracoes();

    DialogosTerminal dialogos(in, out);
    dlg::Handler* anterior = dlg::SetHandler(&dialogos);
    struct Restaura {
        dlg::Handler* h;
        ~Restaura() { dlg::SetHandler(h); }
    } restaura{anterior};

    // An invoice still being keyed is written as its items make it, whatever road saved them:
    // the request and its row then carry the same totals and weights.
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        const QString serie = vb::Trim(args[2]), numero = detail::SemZerosEsquerda(args[3]);
        if (RecusaEdicao(banco, serie, numero).isEmpty()) {
            db::Transaction t(banco);
            totais::GravaTotaisNota(*banco, serie, numero);
            t.Commit();
        }
    } catch (const db::DbError& e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    NotaTela tela;
    QString erro;
    if (!NotaTelaDoBanco(args[2], args[3], &tela, &erro)) {
        out << erro << Qt::endl;
        return 1;
    }
    // The invoice window asks whether a recipient abroad is an import or an export.
    Var.TipoOperacaoExterior.clear();
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        // A window without a key names no invoice, least of all one not yet given its key.
        const QString uf = banco->Scalar(QStringLiteral("select uf from nf_dados where ? = 0 and Chave = ?"),
                                         {rotinas::SemChave(tela.txtchave) ? 1 : 0, tela.txtchave})
                               .toString();
        if (vb::UCase(vb::Trim(uf)) == QLatin1String("EX")) {
            const int r = dlg::MsgBox(QStringLiteral("Destinatário no exterior!\r\nTrata-se de uma Nota Fiscal de "
                                                     "IMPORTAÇÃO?\r\n(Não = Exportação)"),
                                      dlg::vbYesNo + dlg::vbQuestion, QStringLiteral("ATENÇÃO"));
            Var.TipoOperacaoExterior = r == dlg::vbYes ? QStringLiteral("I") : QStringLiteral("E");
        }
    } catch (const db::DbError&) {
    }
    Var.ModoEmissao = modo;
    Var.EmitirNfe = QStringLiteral("S");
    const ResultadoXml r = GeraXmlNfe(tela, [&out](const QString& linha) { out << linha << Qt::endl; });
    if (!r.ok()) {
        if (r.situacao == ResultadoXml::Cancelado)
            out << "Cancelado." << Qt::endl;
        return 1;
    }
    out << r.caminho << Qt::endl;
    return 0;
}

}  // namespace nfe
