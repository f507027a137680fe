// The manifest's child rows: route states, drivers and documents, each written the moment it is
// added and removed from its grid, and the invoice lookup of the documents area.
#include "transport/frmMDF_EMSS.h"

#include "invoice/chave_acesso.h"
#include "invoice/controle_dados.h"
#include "invoice/saida_quadro.h"
#include "nfe/estado_nfe.h"
#include "nfe/registro_emissao.h"
#include "nfe/regras_transporte.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A Null column leaves its box as it was.
void PoeSeHouver(QLineEdit* caixa, const db::Field& campo)
{
    if (!campo.IsNull())
        caixa->setText(campo.toString());
}

}  // namespace

bool frmMDF_EMSS::alteravel(const QString& serie, const QString& numero)
{
    if (!Data4->Vinculada() || serie.trimmed().isEmpty() || numero.trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Informe a série e o número do MDF-e!"), dlg::vbExclamation, dlg::kAtencao);
        return false;
    }
    return transporte::Permitido(
        [&] { return mdfe::PermiteManifesto(*saida::BancoDados(), serie, numero, mdfe::Acao::Alterar); });
}

void frmMDF_EMSS::Command2_Click()
{
    const QString uf = txtUfPerc->currentText().left(2);
    if (uf.isEmpty()) {
        dlg::MsgBox(QStringLiteral("Selecione a UF do percurso!"), dlg::vbExclamation, dlg::kAtencao);
        txtUfPerc->setFocus();
        return;
    }
    if (!alteravel(serie(), numero()))
        return;
    try {
        mdfe::IncluiUfPercurso(*saida::BancoDados(), serie(), numero(), uf);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
    }
    Data4->Mostra();
    txtUfPerc->setFocus();
}

void frmMDF_EMSS::Command5_Click()
{
    txtNmMot->setText(mdfe::NomeLimpo(txtNmMot->text()));
    if (!txtNmMot->text().isEmpty()) {
        if (!alteravel(serie(), numero()))
            return;
        // A driver is a person with a valid CPF: the clerk is told at once, not at the save.
        if (!mdfe::CpfDeCondutor(txtcpfMot->text())) {
            const QString recusa = nfe::RecusaDocumentoParte(txtcpfMot->text(), QStringLiteral("\"Cpf Motorista\""));
            dlg::MsgBox(recusa.isEmpty() ? QStringLiteral("Erro! O condutor deve ser uma pessoa: informe o CPF dele em "
                                                          "\"Cpf Motorista\".")
                                         : recusa,
                        dlg::vbExclamation, dlg::kAtencao);
            txtcpfMot->setFocus();
            return;
        }
        try {
            // The authority refuses a manifest naming a driver twice.
            if (mdfe::CondutorNoManifesto(*saida::BancoDados(), serie(), numero(), txtcpfMot->text())) {
                dlg::MsgBox(QStringLiteral("Erro! O condutor de CPF %1 informado em \"Cpf Motorista\" já está na lista "
                                           "de condutores deste MDF-e: cada condutor entra uma só vez.")
                                .arg(txtcpfMot->text().trimmed()),
                            dlg::vbExclamation, dlg::kAtencao);
                txtcpfMot->setFocus();
                return;
            }
            mdfe::IncluiCondutor(*saida::BancoDados(), serie(), numero(), txtcpfMot->text(), txtNmMot->text());
        } catch (const db::DbError& e) {
            fiscal::MostraErro(e);
            return;
        }
    }
    Data8->Mostra();
    txtcpfMot->clear();
    txtNmMot->clear();
    txtcpfMot->setFocus();
}

void frmMDF_EMSS::DBGrid1_DblClick()
{
    const int r = dlg::MsgBox(QStringLiteral("Confirma o cancelamento do item selecionado?"),
                              dlg::vbYesNo + dlg::vbDefaultButton2 + dlg::vbQuestion, dlg::kAtencao);
    if (r == dlg::vbYes && DBGrid1->linhaAtual() >= 0 && alteravel(serie(), numero()))
        Data4->RemoveAtual();
    Data4->Mostra();
    txtUfPerc->setFocus();
}

void frmMDF_EMSS::DBGrid2_DblClick()
{
    if (DBGrid2->linhaAtual() < 0 || !alteravel(serie(), numero()))
        return;
    Data7->RemoveAtual();
    TotalizaDocumentos();
}

void frmMDF_EMSS::DBGrid3_DblClick()
{
    if (DBGrid3->linhaAtual() < 0 || !alteravel(serie(), numero()))
        return;
    Data8->RemoveAtual();
    Data8->Mostra();
}

// gravado: the stored header of the manifest being opened; documents that carry no value or weight
// then leave the value and weight typed and stored as they are.
void frmMDF_EMSS::TotalizaDocumentos(const QVariantMap* gravado)
{
    Data7->Mostra();
    mdfe::Totais t;
    try {
        t = mdfe::TotalDocumentos(*saida::BancoDados(), Data7->serie(), Data7->numero());
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    const auto soma = [gravado](double total, const char* coluna) {
        return total != 0 || !gravado || gravado->value(QString::fromLatin1(coluna)).toDouble() == 0;
    };
    if (soma(t.valor, "vrcarga"))
        txtvrcarga->setText(vb::Format(t.valor, "Currency"));
    if (soma(t.peso, "peso"))
        txtpeso->setText(vb::CStr(t.peso));
}

void frmMDF_EMSS::txtNRcte_Change()
{
    try {
        auto banco = saida::BancoDados();
        auto rs = banco->OpenRecordset(QStringLiteral("select * from nf_dados where serie = ? and nfnr = ?"),
                                       {txtSerCte->text(), txtNRcte->text()});
        if (!rs.Eof()) {
            nota_ = NotaAchada{rs["serie"].toString(), rs["nfnr"].toString(), rs["Chave"].toString()};
            PoeSeHouver(txtchavecte, rs["Chave"]);
            // Code and name are kept in columns of their own, where blanks may be left around
            // each: the place is the two joined, each without them.
            txtnmciddesc->setText(rs["CDCIDADE"].toString().trimmed() + rs["cidade"].toString().trimmed());
            txtufdesc->setText(rs["cdUF"].toString().trimmed() + rs["uf"].toString().trimmed());
            PoeSeHouver(txtcpfMot, rs["cpftra"]);
            PoeSeHouver(txtNmMot, rs["nmtra"]);
            PoeSeHouver(txtPlaca, rs["placa"]);
            PoeSeHouver(txtUFPlaca, rs["ufplaca"]);
            PoeSeHouver(txtplacar, rs["placareb"]);
            PoeSeHouver(txtufplacar, rs["ufreb"]);
        } else {
            nota_.reset();
            for (QLineEdit* c : {txtplacar, txtufplacar, txtPlaca, txtUFPlaca, txtchavecte, txtcpfMot, txtNmMot})
                c->clear();
        }
        auto emp = banco->OpenRecordset(QStringLiteral("select cdUF, uf, CDcid, cidade from empresa"));
        if (!emp.Eof()) {
            txtufcarr->setText(emp["cdUF"].toString().trimmed() + emp["uf"].toString().trimmed());
            txtnmcidcarr->setText(emp["CDcid"].toString().trimmed() + emp["cidade"].toString().trimmed());
        }
    } catch (const db::DbError& e) {
        dlg::MsgBox(e.message());
    }
}

double frmMDF_EMSS::perguntaNumero(const QString& prompt, const QString& titulo, const QString& padrao)
{
    for (;;) {
        const QString r = dlg::InputBoxEx(prompt, titulo, padrao).value_or(QString());
        if (const auto v = vb::NumeroDigitado(r))
            return *v;
    }
}

void frmMDF_EMSS::Command6_Click()
{
    const QString chave = txtchavecte->text().trimmed();
    const mdfe::PartesChave partes = mdfe::PartesDaChave(chave);
    // A key the authority would refuse makes the whole manifest refused.
    if (!saida::ChaveAcessoValida(chave) || (partes.modelo != QStringLiteral("55") && !partes.cte)) {
        dlg::MsgBox(QStringLiteral("Chave de acesso inválida!\rInforme os 44 dígitos da chave de uma NF-e ou de um CT-e."),
                    dlg::vbExclamation, dlg::kAtencao);
        txtchavecte->setFocus();
        return;
    }
    if (!alteravel(serie(), numero()))
        return;
    // A document counted twice is refused by the authority: told before anything is asked.
    try {
        if (mdfe::DocumentoNoManifesto(*saida::BancoDados(), serie(), numero(), chave)) {
            dlg::MsgBox(QStringLiteral("Erro! A chave %1 informada em \"Chave de Acesso da NF-e\" já está nos documentos "
                                       "deste MDF-e: cada NF-e ou CT-e entra uma só vez no manifesto.")
                            .arg(chave),
                        dlg::vbExclamation, dlg::kAtencao);
            txtchavecte->setFocus();
            return;
        }
        // The company's own NF-e cancelled, denied or not yet authorised carries no cargo; nor
        // its own CT-e cancelled.
        const mdfe::Permissao p = partes.cte ? (cte::BancoCteExiste() ? cte::PermiteCteNoManifesto(*cte::BancoCte(), chave)
                                                                      : mdfe::Permissao{})
                                             : mdfe::PermiteNfeNoManifesto(*saida::BancoDados(), chave);
        if (!p.permitida) {
            dlg::MsgBox(p.Texto(), dlg::vbExclamation, dlg::kAtencao);
            txtchavecte->setFocus();
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    mdfe::Documento d;
    d.chave = chave;
    if (partes.cte) {
        d.peso = perguntaNumero(QStringLiteral("Informe o Peso da Carga:"), QStringLiteral("CTe"));
        d.valor = perguntaNumero(QStringLiteral("Informe o Valor da Carga:"), QStringLiteral("CTe"));
        Command9_Click();
    } else {
        // The invoice of the last lookup gives the value and proposes the weight; a key typed
        // without it has its value asked as a transport document's is.
        std::optional<double> valor;
        QString pesoNota;
        if (nota_ && nota_->chave == chave) {
            try {
                auto rs = saida::BancoDados()->OpenRecordset(
                    QStringLiteral("select pl, vrnf from nf_dados where serie = ? and nfnr = ?"), {nota_->serie, nota_->nfnr});
                if (!rs.Eof()) {
                    // The cargo's value is the NF-e's total as the authority authorised it; the
                    // row, which its items keep, for an invoice whose archive is out of reach.
                    const auto banco = saida::BancoDados();
                    valor = nfe::ValorAutorizado(nfe::estado::ChavesDoNumero(banco, nota_->serie, nota_->nfnr),
                                                 nfe::estado::MesesDoNumero(banco, nota_->serie, nota_->nfnr))
                                .value_or(rs["vrnf"].toDouble());
                    // Stored with a decimal point; proposed as the clerk types it.
                    const QString pl = rs["pl"].toString().trimmed();
                    pesoNota = vb::CStr(pl.contains(u',') ? saida::ValorTexto(pl) : vb::Val(pl));
                }
            } catch (const db::DbError& e) {
                fiscal::MostraErro(e);
                return;
            }
        }
        d.peso = perguntaNumero(QStringLiteral("Informe o Peso da carga do NFe:"), QStringLiteral("NFe"), pesoNota);
        d.valor = valor ? *valor : perguntaNumero(QStringLiteral("Informe o Valor da Carga:"), QStringLiteral("NFe"));
        if (txtnmciddesc->text().trimmed().isEmpty())
            Command9_Click();
    }
    if (txtnmciddesc->text().trimmed().isEmpty() || txtufdesc->text().trimmed().isEmpty()) {
        dlg::MsgBox(QStringLiteral("Informe o município de descarga do documento!"), dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    d.uf = txtufdesc->text();
    d.municipio = txtnmciddesc->text();
    try {
        auto banco = saida::BancoDados();
        db::Transaction t(banco);
        mdfe::IncluiDocumento(*banco, serie(), numero(), d);
        // The carrier of a looked-up invoice drives the cargo when it is a person; a company
        // (the issuer itself on its own cargo) is no driver.
        // The same carrier on a second invoice is the driver listed already.
        if (mdfe::CpfDeCondutor(txtcpfMot->text()) &&
            !mdfe::CondutorNoManifesto(*banco, serie(), numero(), txtcpfMot->text()))
            mdfe::IncluiCondutor(*banco, serie(), numero(), txtcpfMot->text(), txtNmMot->text());
        t.Commit();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    Data8->Mostra();
    TotalizaDocumentos();
    txtcpfMot->clear();
    txtNmMot->clear();
    txtara->setFocus();
}
