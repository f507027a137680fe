// The manifest's identity and header: the number reserved on opening, the access key, the
// load of what is stored under the pair and the save of the header.
#include "transport/frmMDF_EMSS.h"

#include "invoice/controle_dados.h"
#include "nfe/regras_transporte.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"

#include <QComboBox>
#include <cmath>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

QString Texto(const QVariantMap& c, const char* coluna)
{
    const QVariant v = c.value(QString::fromLatin1(coluna));
    return v.isNull() ? QString() : v.toString();
}

bool Vazia(const QVariantMap& c, const char* coluna)
{
    return Texto(c, coluna).isEmpty();
}

// A stored code that does not fit the list leaves it without a choice.
void Seleciona(QComboBox* lista, qint64 posicao)
{
    lista->setCurrentIndex(posicao >= 0 && posicao < lista->count() ? int(posicao) : -1);
}

// The first characters of a stored code read as a number, or -2 (no item) when they are none.
qint64 Codigo(const QString& texto, int tamanho)
{
    const QString t = texto.left(tamanho).trimmed();
    return rotinas::SoDigitos(t) ? t.toLongLong() : -2;
}

QDate DataGravada(const QVariantMap& c, const char* coluna, const QDate& senao)
{
    const QDate d = QDate::fromString(Texto(c, coluna).left(10), Qt::ISODate);
    return d.isValid() ? d : senao;
}

QVariant Numero(const QString& texto)
{
    return texto.trimmed().isEmpty() ? QVariant(0.0) : QVariant(vb::CCur(vb::CNumeroDigitado(texto)).toDouble());
}

}  // namespace

void frmMDF_EMSS::Form_Load()
{
    txtUfPerc->addItems(mdfe::ItensUfPercurso());
    txtUfPerc->setCurrentIndex(-1);
    txtdte->setDate(clk::Date());
    txtDTv->setDate(clk::Date());
    txthrv->setText(clk::Time().toString(QStringLiteral("HH:mm:ss")));
    try {
        saida::BancoDados()->Scalar(QStringLiteral("select count(*) from mdf where 0 = 1"));
    } catch (const db::DbError& e) {
        if (e.kind() == db::ErrorKind::NoSuchTable)
            dlg::MsgBox(QStringLiteral("MODULO DE MDF-e NÃO HABILITADO!"), dlg::vbInformation, dlg::kATENCAO);
        else
            fiscal::MostraErro(e);
        Unload();
        return;
    }
    if (Var.NovoManifesto == QStringLiteral("S")) {
        if (!ProximoNumeroMdf()) {
            Unload();
            return;
        }
    } else if (txtSerie->text().isEmpty() && txtCtenr->text().isEmpty()) {
        // Opened by name for an open manifest: the opener left it in the hand-over values.
        txtSerie->setText(Var.SerieDocumento);
        txtCtenr->setText(Var.NumeroDocumento);
    }
    // A manifest whose number is known is loaded now, so that its lists and the documents'
    // "Incluir" are ready before the focus ever leaves the number.
    if (!txtSerie->text().trimmed().isEmpty() && !txtCtenr->text().trimmed().isEmpty())
        txtCtenr_LostFocus();
}

bool frmMDF_EMSS::ProximoNumeroMdf()
{
    std::optional<QString> s;
    while (!s)
        s = mdfe::SerieDigitada(
            dlg::InputBoxEx(QStringLiteral("INFORME A SERIE:"), QStringLiteral("NOVO MDFe"), QStringLiteral("1"))
                .value_or(QString()));
    try {
        const qint64 n = mdfe::TomaNumeroMdf(saida::BancoDados(), *s, Var.UsuarioLogado, clk::Now());
        if (n == 0) {
            dlg::MsgBox(mdfe::MsgNumeracaoEsgotada(*s), dlg::vbCritical, dlg::kAtencao);
            return false;
        }
        txtSerie->setText(*s);
        txtCtenr->setText(QString::number(n));
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    return true;
}

bool frmMDF_EMSS::GeraChaveMdf()
{
    QString erro;
    std::optional<QString> chave;
    try {
        auto rs = saida::BancoDados()->OpenRecordset(QStringLiteral("select cdUF, cpf from empresa"));
        if (rs.Eof()) {
            erro = QStringLiteral("Dados do emitente não cadastrados.");
        } else {
            Var.CodUF = rs["cdUF"].toString().trimmed();
            chave = mdfe::ChaveMdf(Var.CodUF, rs["cpf"].toString().trimmed(), txtdte->date(), serie(), numero(), &erro);
        }
    } catch (const db::DbError& e) {
        erro = e.message();
    }
    if (!chave) {
        dlg::MsgBox(QStringLiteral("Não foi possível gerar a chave de acesso do MDF-e!\r") + erro, dlg::vbExclamation,
                    dlg::kAtencao);
        return false;
    }
    txtchave->setText(*chave);
    return true;
}

void frmMDF_EMSS::txtCtenr_LostFocus()
{
    const QString s = serie();
    const QString n = numero();
    std::optional<QVariantMap> cab;
    try {
        cab = mdfe::LeCabecalho(*saida::BancoDados(), s, n);
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (cab)
        mostraCabecalho(*cab);
    else
        cabecalhoNovo();
    Data4->Vincula(s, n);
    Data7->Vincula(s, n);
    Data8->Vincula(s, n);
    Data9->Vincula(s, n);
    Command6->setEnabled(true);
    TotalizaDocumentos(cab ? &*cab : nullptr);
}

void frmMDF_EMSS::mostraCabecalho(const QVariantMap& c)
{
    txtdte->setDate(DataGravada(c, "dte", txtdte->date()));
    txtDTv->setDate(DataGravada(c, "dtv", txtDTv->date()));
    // A time an earlier version stored in its own form ("1430:00") shows as the manifest carries it.
    const auto inicioViagem = vb::HoraGuardada(Texto(c, "hrv"));
    txthrv->setText(inicioViagem ? inicioViagem->toString(QStringLiteral("HH:mm:ss")) : Texto(c, "hrv"));
    txtvrcarga->setText(vb::Format(c.value("vrcarga"), "Currency"));
    txtpeso->setText(vb::CStr(c.value("peso")));
    Seleciona(txtUn, Codigo(Texto(c, "un"), 1) - 1);
    txtObs->setPlainText(Texto(c, "obs"));
    Seleciona(txtpcarr, Codigo(Texto(c, "tpcarr"), 2));
    Seleciona(txtprod, Codigo(Texto(c, "tprod"), 2));
    Seleciona(txtpcarrr, Codigo(Texto(c, "tpcarrr"), 2));
    txtara->setText(Texto(c, "tara"));
    txtarar->setText(Texto(c, "tarar"));
    txtPlaca->setText(Texto(c, "placa"));
    txtUFPlaca->setText(Texto(c, "ufplaca"));
    txtplacar->setText(Texto(c, "placar"));
    txtufplacar->setText(Texto(c, "ufplacar"));
    txtcapkgr->setText(Texto(c, "capkgr"));
    txtnmcidcarr->setText(Texto(c, "cidini"));
    txtufcarr->setText(Texto(c, "ufini"));
    txtnmciddesc->setText(Texto(c, "ciddesc"));
    txtufdesc->setText(Texto(c, "ufdesc"));
    txtrntrc->setText(Texto(c, "rntrc"));
    txtCnpjCont->setText(Texto(c, "cnpjcont"));
    Seleciona(cboRespSeg, Codigo(Texto(c, "respseg"), 1) - 1);
    cboRespSeg_Click();
    txtCnpjResp->setText(Texto(c, "cnpjseg"));
    txtCnpjSeg->setText(Texto(c, "cnpjsegur"));
    txtnmseg->setText(Texto(c, "nmsegur"));
    txtNoAp->setText(Texto(c, "noap"));
    txtnoav->setText(Texto(c, "noav"));
    txtCnpjFVP->setText(Texto(c, "cnpjfvp"));
    txtCnpjPVP->setText(Texto(c, "cnpjpvp"));
    txtnCompraVP->setText(Texto(c, "ncompravp"));
    // A header saved before the toll voucher existed shows no voucher, not an empty value.
    txtValorVP->setText(vb::Format(Vazia(c, "valorvp") ? QVariant(0) : c.value("valorvp"), "#########0.00"));
    Seleciona(cboTpEmit, Vazia(c, "tpemit") ? 1 : Codigo(Texto(c, "tpemit"), 1) - 1);
    Seleciona(CboTpTransp, Vazia(c, "tptransp") ? 1 : Codigo(Texto(c, "tptransp"), 1) - 1);
    // Lists whose codes are not their positions: the item of the stored code, none for a code
    // no longer offered (the coupon and card vouchers of older rows).
    auto porCodigo = [&c](QComboBox* lista, const char* coluna) {
        int item = Vazia(c, coluna) ? 0 : -1;
        for (int i = 0; item < 0 && i < lista->count(); ++i)
            if (lista->itemText(i).left(2) == Texto(c, coluna).left(2))
                item = i;
        Seleciona(lista, item);
    };
    porCodigo(cboTpVP, "tpvp");
    porCodigo(cboCBVeic, "cbveic");
    Seleciona(cboTpCarga, Vazia(c, "tpcarga") ? 0 : Codigo(Texto(c, "tpcarga"), 2) - 1);
    txtCbar->setText(Texto(c, "cbar"));
    txtDsPro->setText(Texto(c, "dspro"));
    txtncm->setText(Texto(c, "ncm"));
    txtCEPCarreg->setText(Texto(c, "cepcar"));
    txtCEPDesc->setText(Texto(c, "cepdes"));
}

void frmMDF_EMSS::cabecalhoNovo()
{
    cboTpEmit->setCurrentIndex(1);
    CboTpTransp->setCurrentIndex(1);
    cboTpCarga->setCurrentIndex(0);
    for (QLineEdit* c : {txtCbar, txtDsPro, txtncm, txtCEPCarreg, txtCEPDesc})
        c->clear();
    cboCBVeic->setCurrentIndex(0);
    cboTpVP->setCurrentIndex(0);
    cboRespSeg->setCurrentIndex(0);
    cboRespSeg_Click();
    for (QLineEdit* c : {txtCnpjResp, txtCnpjSeg, txtnmseg, txtNoAp, txtnoav, txtrntrc, txtCnpjCont, txtcapkgr, txtPlaca,
                         txtUFPlaca, txtplacar, txtufplacar, txtara, txtarar})
        c->clear();
    txtpcarr->setCurrentIndex(0);
    txtpcarrr->setCurrentIndex(0);
    txtprod->setCurrentIndex(0);
    txtvrcarga->clear();
    txtpeso->clear();
    txtUn->setCurrentIndex(0);
    txtObs->clear();
    txtdte->setDate(clk::Date());
    txtDTv->setDate(clk::Date());
    txthrv->setText(clk::Time().toString(QStringLiteral("HH:mm:ss")));
    txtCnpjFVP->clear();
    txtCnpjPVP->clear();
    txtnCompraVP->clear();
    txtValorVP->setText(vb::Format(0, "#########0.00"));
}

QVariantMap frmMDF_EMSS::colunasCabecalho() const
{
    auto inicio = [](const QComboBox* lista, int n) { return lista->currentText().left(n); };
    return {
        {"tpcarga", inicio(cboTpCarga, 2)},
        {"cbar", txtCbar->text()},
        {"dspro", txtDsPro->text()},
        {"ncm", txtncm->text()},
        {"cepcar", txtCEPCarreg->text()},
        {"cepdes", txtCEPDesc->text()},
        {"tpemit", inicio(cboTpEmit, 1)},
        {"tptransp", inicio(CboTpTransp, 1)},
        {"ufini", txtufcarr->text()},
        {"cidini", txtnmcidcarr->text()},
        {"ufdesc", txtufdesc->text()},
        {"ciddesc", txtnmciddesc->text()},
        {"Chave", txtchave->text()},
        {"dtc", db::DateIso(clk::Date())},
        {"motc", QString()},
        {"dte", db::DateIso(txtdte->date())},
        {"dtv", db::DateIso(txtDTv->date())},
        {"hrv", txthrv->text()},
        {"vrcarga", Numero(txtvrcarga->text())},
        {"peso", Numero(txtpeso->text())},
        {"un", txtUn->currentText()},
        {"obs", txtObs->toPlainText()},
        {"rntrc", txtrntrc->text()},
        {"cnpjcont", txtCnpjCont->text()},
        {"placa", txtPlaca->text()},
        {"ufplaca", txtUFPlaca->text()},
        {"placar", txtplacar->text()},
        {"ufplacar", txtufplacar->text()},
        {"tpcarr", txtpcarr->currentIndex()},
        {"tprod", txtprod->currentIndex()},
        {"tpcarrR", txtpcarrr->currentIndex()},
        {"tara", txtara->text()},
        {"tarar", txtarar->text()},
        {"capkgr", txtcapkgr->text()},
        {"respseg", inicio(cboRespSeg, 1)},
        {"cnpjseg", txtCnpjResp->text()},
        {"cnpjsegur", txtCnpjSeg->text()},
        {"nmsegur", txtnmseg->text()},
        {"noap", txtNoAp->text()},
        {"noav", txtnoav->text()},
        {"cnpjfvp", txtCnpjFVP->text()},
        {"cnpjpvp", txtCnpjPVP->text()},
        {"ncompravp", txtnCompraVP->text()},
        {"valorVP", Numero(txtValorVP->text())},
        {"TPVP", inicio(cboTpVP, 2)},
        {"cbveic", inicio(cboCBVeic, 2)},
    };
}

void frmMDF_EMSS::RecusaSomenteLeitura(const QString& motivo)
{
    dlg::MsgBox(motivo, dlg::vbExclamation, dlg::kAtencao);
    // The stored manifest stays as it was, already sound: it can still be seen and sent.
    Command3->setEnabled(true);
    Command4->setEnabled(true);
}

void frmMDF_EMSS::Command1_Click()
{
    Command3->setEnabled(false);
    Command4->setEnabled(false);
    // An authorisation or cancellation filed while the window stood open is recorded and never
    // written over; a manifest still waiting for its answer is not changed either.
    try {
        const QString motivo = mdfe::MotivoManifestoFechado(*saida::BancoDados(), serie(), numero());
        transporte::AvisaDesfechosTardios();
        if (!motivo.isEmpty()) {
            RecusaSomenteLeitura(motivo);
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    mdfe::ValePedagio vp{txtCnpjFVP->text(), txtCnpjPVP->text(), txtnCompraVP->text(), txtValorVP->text()};
    if (const auto recusa = mdfe::ConfereValePedagio(vp)) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
        return;
    }
    txtValorVP->setText(vp.valor);
    // The documents of the contractor and of the insurance, as the authority checks them.
    for (const auto& [caixa, nome] : {std::pair{txtCnpjCont, "\"Cnpj Contr/Tomador\""}, std::pair{txtCnpjResp, "\"Cnpj.Resp.Seg.\""},
                                      std::pair{txtCnpjSeg, "\"Cnpj.Seguradora\""}}) {
        if (const QString recusa = nfe::RecusaDocumentoParte(caixa->text(), QString::fromUtf8(nome)); !recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            caixa->setFocus();
            return;
        }
    }
    // A carrier's RNTRC, the contractor's document when it insures the cargo.
    for (const auto& [recusa, caixa] :
         {std::pair{nfe::RecusaRntrcDoPrestador(cboTpEmit->currentText(), txtrntrc->text()), static_cast<QWidget*>(txtrntrc)},
          std::pair{nfe::RecusaResponsavelSeguro(cboRespSeg->currentText(), txtCnpjResp->text()),
                    static_cast<QWidget*>(txtCnpjResp)}}) {
        if (!recusa.isEmpty()) {
            dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
            caixa->setFocus();
            return;
        }
    }
    // The database takes numbers only: a typed text that is none is refused here.
    for (const auto& [caixa, mensagem] : {std::pair{txtvrcarga, QStringLiteral("Valor total da carga incorreto!")},
                                          std::pair{txtpeso, QStringLiteral("Peso bruto total incorreto!")}}) {
        if (!caixa->text().trimmed().isEmpty() && !vb::IsNumeroDigitado(caixa->text())) {
            dlg::MsgBox(mensagem, dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    }
    // Weights in whole kilograms, as the manifest carries them: "8.500" typed is 8500 kg, as every
    // box that takes a number reads it.
    for (const auto& [caixa, nome] : {std::pair{txtara, QStringLiteral("\"Tara KG\" do veículo")},
                                      std::pair{txtarar, QStringLiteral("\"Tara KG\" do reboque")},
                                      std::pair{txtcapkgr, QStringLiteral("\"Cap.KG\" do reboque")}}) {
        if (caixa->text().trimmed().isEmpty())
            continue;
        const auto kg = vb::NumeroDigitado(caixa->text());
        if (!kg || *kg < 0 || *kg > 999999 || *kg != std::floor(*kg)) {
            dlg::MsgBox(QStringLiteral("Erro! Peso inválido em %1: %2. Informe o peso em quilos, sem casas decimais "
                                       "(até 999.999).")
                            .arg(nome, caixa->text()),
                        dlg::vbExclamation, dlg::kAtencao);
            caixa->setFocus();
            return;
        }
        caixa->setText(QString::number(qint64(*kg)));
    }
    // Plates and RNTRC are kept as the manifest carries them: "EJK-2B45" is the plate EJK2B45.
    struct CaixaVeiculo {
        QLineEdit* caixa;
        const char* nome;
        bool placa;
    };
    for (const CaixaVeiculo& c : {CaixaVeiculo{txtrntrc, "\"RNTRC\"", false}, CaixaVeiculo{txtPlaca, "\"Placa\"", true},
                                  CaixaVeiculo{txtplacar, "\"Reboque Placa\"", true}}) {
        QString valor = c.caixa->text();
        const QString nome = QString::fromUtf8(c.nome);
        const auto recusa = c.placa ? mdfe::ConferePlaca(nome, valor, false) : mdfe::ConfereRntrc(nome, valor, false);
        if (recusa) {
            dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
            c.caixa->setFocus();
            return;
        }
        c.caixa->setText(valor);
    }
    try {
        // The manifest carries the trip's start as hh:mm:ss: a time typed short is written so,
        // what is no time is refused naming the box.
        if (!txthrv->text().trimmed().isEmpty()) {
            const auto inicioViagem = campos::LeHora(txthrv);
            if (!inicioViagem) {
                txthrv->setFocus();
                return;
            }
            txthrv->setText(inicioViagem->toString(QStringLiteral("HH:mm:ss")));
        }
        // What the transmission would refuse is refused here, while the clerk is at it.
        if (const auto recusa = mdfe::ConfereRodado(txtprod->currentIndex())) {
            dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
            txtprod->setFocus();
            return;
        }
        if (const auto recusa = mdfe::ConfereCondutores(*saida::BancoDados(), serie(), numero())) {
            dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
            return;
        }
        if (const auto recusa = mdfe::ConferePercurso(*saida::BancoDados(), serie(), numero(), txtufcarr->text().mid(2, 2),
                                                      txtufdesc->text().mid(2, 2))) {
            dlg::MsgBox(recusa->mensagem, recusa->icone, recusa->titulo);
            txtUfPerc->setFocus();
            return;
        }
        // The documents it carries, asked again: one cancelled since its "Incluir" goes no more.
        if (const auto p = mdfe::PermiteDocumentosDoManifesto(*saida::BancoDados(), serie(), numero()); !p.permitida) {
            dlg::MsgBox(p.Texto(), dlg::vbExclamation, dlg::kAtencao);
            return;
        }
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return;
    }
    if (!GeraChaveMdf())
        return;
    txtnmseg->setText(rotinas::TiraAcentos(txtnmseg->text()).trimmed());
    try {
        if (const auto p = mdfe::GravaCabecalho(saida::BancoDados(), serie(), numero(), colunasCabecalho());
            !p.permitida) {
            RecusaSomenteLeitura(p.Texto());
            return;
        }
    } catch (const std::exception& e) {
        fiscal::MostraErro(e);
        return;
    }
    Command3->setEnabled(true);
    Command4->setEnabled(true);
}
