// What the tests of the event windows' waits share: the voiding, cancellation and correction-letter
// windows driven as the clerk drives them against the signing monitor's stand-in, and the status
// query those windows open, run as the clerk runs it.
#pragma once

#include "cancelamento_apoio.h"
#include "eventos_apoio.h"

#include "nfe/frmcartacorr.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfe.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace saidas {

// The requests of a kind (the record's tipo: "INUT", "CANC", "CCE") still out.
inline int Fora(const db::DatabasePtr& banco, const char* tipo)
{
    return banco->Scalar("select count(*) from nf_entregas where desfecho is null and tipo = ?", {tipo}).toInt();
}

// The status query the cancellation and letter windows open, run as the clerk runs it.
inline void ConsultaComoOClerk()
{
    nfe::Ganchos().consultarNfe = [](const QString& chave, const QStringList&) {
        frmconsitnfe w;
        w.Load();
        w.txtchave->setText(chave);
        w.Command1_Click();
    };
}

// ---- The voiding ----------------------------------------------------------------------------

// This company's voiding of number n of series 1 in May 2024.
inline QString IdInutilizacao(const QString& n)
{
    return "3524" + eventos::kCnpj + "55" "001" + n.rightJustified(9, u'0') + n.rightJustified(9, u'0');
}

// The voiding window on number n of series 1.
struct Inutiliza {
    explicit Inutiliza(const QString& numero)
    {
        v.Load();
        v.txtSerie->setText("1");
        v.txtnfi->setText(numero);
    }
    frminutilizanfe v;
};

// "Solicitar" for number n; the monitor takes the request and no answer comes: No to the wait.
// The authority registered it (registrada) or not.
inline void SolicitaSemResposta(eventos::Ambiente& a, DialogScript& d, const QString& n, bool registrada)
{
    a.respostas->inutilizacao.responde = false;
    a.respostas->inutilizacao.registraSemResposta = registrada;
    Inutiliza i(n);
    d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
    i.v.Command1_Click();
    EXPECT_TRUE(eventos::itens(i.v.List1).contains("Abortado"));
    EXPECT_FALSE(fs::FileExists(nfe::inut::ArquivoPedido(IdInutilizacao(n))));  // taken by the monitor
    a.respostas->inutilizacao = {};
}

// ---- The cancellation -----------------------------------------------------------------------

// An authorised NF-e 1/123, the stand-in answering the event and query requests, and the status
// query the windows open run as the clerk runs it.
struct Cancela : cancela::Base {
    Cancela()
    {
        respostas = standin::AtendeEventos(*e.monitor);
        notaAutorizada();
        ConsultaComoOClerk();
    }
    ~Cancela() { nfe::Ganchos() = {}; }

    // SOLICITAR CANCELAMENTO, Sim; the monitor answers as r says, after the minute the window
    // waits: No. Then depois on the window still open.
    void solicitaSemResposta(DialogScript& d, standin::RespostaCancelamento r,
                             const std::function<void(frmnfcancela&)>& depois = {})
    {
        r.atraso = 3600;
        standin::RegistraCancelamento(*e.monitor, r);
        e.monitor->Inicia();
        frmnfcancela w;
        w.Load();
        cancela::abreNota(w);
        w.txtMotivo->setText(cancela::kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "USE RECUPERAR PROTOCOLO DE CANCELAMENTO: A CONSULTA GRAVA O "
                                               "CANCELAMENTO REGISTRADO NA SEFAZ OU LIBERA UM NOVO PEDIDO."));
        if (depois)
            depois(w);
    }
    // A new window on the NF-e, the monitor answering a cancellation as r says at once.
    void solicita(standin::RespostaCancelamento r, const std::function<void(frmnfcancela&)>& depois)
    {
        standin::RegistraCancelamento(*e.monitor, r);
        frmnfcancela w;
        w.Load();
        cancela::abreNota(w);
        w.txtMotivo->setText("SEGUNDO PEDIDO DE CANCELAMENTO");
        depois(w);
    }
    std::shared_ptr<standin::RespostasEventos> respostas;
};

// The first cancellation taken by the monitor and never answered, its wait ended by the status
// query (not registered then): the answer the monitor still owes it comes first under the key.
inline void PrimeiroSemResposta(Cancela& b, DialogScript& d)
{
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
    b.solicitaSemResposta(d, r, [&](frmnfcancela& w) { w.Command2->click(); });
    ASSERT_EQ(Fora(b.e.inst.banco(), "CANC"), 0);
}

// ---- The correction letter ------------------------------------------------------------------

// The letter window on NF-e 1/123, the text typed.
struct Carta {
    explicit Carta(const QString& texto)
    {
        w.Load();
        w.txtSerie->setText("1");
        w.txtNF->setText("123");
        w.txtNF_LostFocus();
        w.txtexto->setPlainText(texto);
        w.txtexto_LostFocus();
    }
    frmcartacorr w;
};

inline const QString kTextoA = QStringLiteral("ONDE SE LE PESO BRUTO 10 KG LEIA-SE 12 KG");
inline const QString kTextoB = QStringLiteral("ONDE SE LE PESO LIQUIDO 8 KG LEIA-SE 9 KG");

// Letter 1 with text A taken by the monitor and never answered ("Tempo esgotado! Deseja Abortar?"
// Yes), its wait ended by the status query (not registered then).
inline void PrimeiraCartaSemResposta(Cancela& b, DialogScript& d, const QString& texto = kTextoA)
{
    b.e.monitor->Inicia();
    b.respostas->cce.responde = false;
    {
        Carta j(texto);
        d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
        j.w.Command1_Click();
    }
    nfe::Ganchos().consultarNfe(cancela::kChave, {});
    ASSERT_EQ(Fora(b.e.inst.banco(), "CCE"), 0);
}

}  // namespace saidas
