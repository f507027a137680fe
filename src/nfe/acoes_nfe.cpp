#include "nfe/acoes_nfe.h"

#include "nfe/estado_nfe.h"
#include "nfe/inutilizacao.h"
#include "orders/vinculos_nota.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"

namespace nfe {

namespace {

// The answer for the number in the state s (read by the caller, after or without recording
// what the monitor filed).
QString RecusaNaSituacaoAcoes(const db::DatabasePtr& banco, const estado::Situacao& s, AcaoNota acao)
{
    using estado::Acao;
    switch (acao) {
    case AcaoNota::Editar:
        return estado::PermiteSituacao(s, Acao::Editar).recusa;
    case AcaoNota::Enviar:
        // A request signed in contingency is written again to be transmitted.
        return estado::PermiteSituacao(s, s.estado == estado::Estado::EmContingencia ? Acao::Reenviar : Acao::Enviar)
            .recusa;
    case AcaoNota::Recuperar:
        // The retrieval of an NF-e in processing hands over nothing new: it waits for the answer
        // of the request already out.
        if (s.estado == estado::Estado::Aguardando && !s.inutilizacaoFora)
            return {};
        return estado::PermiteSituacao(s, Acao::Enviar).recusa;
    case AcaoNota::CartaCorrecao:
        return estado::PermiteSituacao(s, Acao::CartaCorrecao).recusa;
    case AcaoNota::Cancelar:
        if (const auto r = estado::PermiteSituacao(s, Acao::Cancelar); !r)
            return r.recusa;
        return RecusaCancelamentoPorManifesto(*banco, estado::ChavesDoNumero(banco, s.serie, s.numero));
    case AcaoNota::ConfirmarManual:
        // Marked processed without any answer of the authority: only what could still be
        // changed, never an NF-e handed over, whose outcome would then never be recorded.
        return estado::PermiteSituacao(s, Acao::Editar).recusa;
    case AcaoNota::LiberarPedido:
        return estado::PermiteSituacao(s, Acao::LiberarPedido).recusa;
    }
    return {};
}

}  // namespace

QString RecusaAcao(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao)
{
    // A paper invoice has no answer to wait for.
    if ((acao == AcaoNota::Editar || acao == AcaoNota::ConfirmarManual) && estado::NotaEmPapel(banco, serie, numero))
        return {};
    return RecusaNaSituacaoAcoes(banco, estado::SituacaoAtual(banco, serie, numero), acao);
}

QString EntregaSePermitida(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao,
                           const std::function<void()>& entrega)
{
    // What the monitor filed is recorded first (a recording may need files attached, which a
    // transaction cannot); then the question is asked again under the write lock, and the
    // request leaves before any other workstation can record anything of the number.
    if (QString r = RecusaAcao(banco, serie, numero, acao); !r.isEmpty())
        return r;
    return db::Repete(banco, [&]() -> QString {
        db::Transaction t(banco);
        if (QString r = RecusaNaSituacaoAcoes(banco, estado::LeSituacao(banco, serie, numero), acao); !r.isEmpty())
            return r;
        entrega();
        t.Commit();
        return {};
    });
}

bool EntregaNaJanela(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao,
                     const std::function<void()>& entrega, const QString& titulo)
{
    QString recusa;
    try {
        recusa = EntregaSePermitida(banco, serie, numero, acao, entrega);
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, titulo);
        return false;
    }
    if (recusa.isEmpty())
        return true;
    dlg::MsgBox(recusa, dlg::vbCritical, titulo);
    return false;
}

bool PostasDeLadoNaJanela(const std::function<estado::PostasDeLado()>& poe, const QString& titulo)
{
    try {
        if (poe().apagadas)
            return true;
        dlg::MsgBox(estado::RespostaDescontadaNaoApagada(Var.PastaRetorno), dlg::vbCritical, titulo);
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, titulo);
    }
    return false;
}

bool AcaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao)
{
    QString motivo;
    try {
        motivo = RecusaAcao(banco, serie, numero, acao);
    } catch (const db::DbError& e) {
        dlg::MsgBox("--- ERRO --- " + e.message(), dlg::vbCritical, QStringLiteral("ATENÇÃO"));
        return true;
    }
    AvisaDesfechosTardios(banco);
    if (motivo.isEmpty())
        return false;
    dlg::MsgBox(motivo, dlg::vbCritical, QStringLiteral("ATENÇÃO"));
    return true;
}

QString SerieDaNotaDigitada(const QString& digitada)
{
    const QString t = digitada.trimmed();
    return inut::Serie(t).value_or(t);
}

QString RecusaCancelamentoPorManifesto(db::Database& banco, const QStringList& chaves)
{
    // The manifest's owner answers which of the company's manifests holds the NF-e, after what the
    // monitor filed for them meanwhile (an authorisation, a cancellation, a closing) is recorded.
    const auto m = mdfe::ManifestoQueSegura(banco, chaves);
    if (!m)
        return {};
    // The authority holds the NF-e while a manifest not cancelled carries it; a closed one can no
    // longer be cancelled.
    switch (m->estado) {
    case mdfe::Estado::Autorizado:
        return QStringLiteral("A NF-e é transportada pelo MDF-e %1/%2, autorizado e não encerrado: cancele o "
                              "manifesto antes de cancelar a NF-e (encerrado, ele continua a levá-la). "
                              "(SEFAZ: rejeição 690)")
            .arg(m->serie, m->numero);
    case mdfe::Estado::Encerrado:
        return QStringLiteral("A NF-e é transportada pelo MDF-e %1/%2, autorizado e encerrado: a SEFAZ não cancela "
                              "uma NF-e levada por um MDF-e que não foi cancelado, e um MDF-e encerrado não pode "
                              "mais ser cancelado. (SEFAZ: rejeição 690)")
            .arg(m->serie, m->numero);
    case mdfe::Estado::Aguardando:
        return QStringLiteral("A NF-e está no MDF-e %1/%2, que aguarda o retorno da SEFAZ: consulte a situação do "
                              "manifesto antes de cancelar a NF-e (autorizado, ele a leva até ser cancelado).")
            .arg(m->serie, m->numero);
    case mdfe::Estado::Digitacao:
    case mdfe::Estado::Cancelado:
        break;
    }
    return {};
}

void AvisaDesfechosTardios(const db::DatabasePtr& banco)
{
    QStringList avisos;
    try {
        avisos = estado::AvisosNaoMostrados(banco);
    } catch (const db::DbError&) {
        return;  // kept for the next window that looks
    }
    for (const QString& aviso : avisos)
        dlg::MsgBox(aviso, dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
}

void AvisaLiberacoesPendentes(const db::DatabasePtr& banco)
{
    if (const QString aviso = vinculos::LiberaPendentesEAvisa(banco); !aviso.isEmpty())
        dlg::MsgBox(aviso, dlg::vbExclamation, QStringLiteral("ATENÇÃO"));
}

}  // namespace nfe
