#include "transport/cte_resposta.h"

#include "nfe/monitor_pastas.h"
#include "platform/countdown.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/cte_copias.h"
#include "transport/estado_mdfe.h"

#include <QRegularExpression>

namespace cte {

QString ArquivoRespostaCte(const QString& chave) { return chave + QStringLiteral("-pro-rec.xml"); }
QString ArquivoErroRespostaCte(const QString& chave) { return chave + QStringLiteral("-pro-rec.err"); }
QString ArquivoErroPedidoCte(const QString& chave) { return chave + QStringLiteral("-cte.err"); }

std::optional<RespostaSincronaCte> LeRespostaCte(const QString& caminho, const QString& chave)
{
    const auto bytes = nfe::LeRespostaInteira(caminho);
    xml::Document d;
    if (!bytes || bytes->trimmed().isEmpty() || !d.LoadUtf8(*bytes))
        return std::nullopt;
    static const QRegularExpression codigo(QStringLiteral("^[0-9]{3}$"));
    auto le = [](const xml::Node& no) {
        return RespostaSincronaCte{no.child(QStringLiteral("cStat")).text().trimmed(),
                                   no.child(QStringLiteral("xMotivo")).text().trimmed(),
                                   no.child(QStringLiteral("nProt")).text().trimmed()};
    };
    auto daEmpresa = [](const xml::Node& no) {
        return transporte::AmbienteDaEmpresa(no.child(QStringLiteral("tpAmb")).text().trimmed());
    };
    bool outraChave = false;
    for (const xml::Node& prot : d.SelectNodes(QStringLiteral("//infProt"))) {
        if (prot.child(QStringLiteral("chCTe")).text().trimmed() != chave.trimmed()) {
            outraChave = true;
            continue;
        }
        const RespostaSincronaCte r = le(prot);
        if (!codigo.match(r.status).hasMatch() || !daEmpresa(prot))
            return std::nullopt;
        return r;
    }
    // An answer that speaks of other keys only is no word on this one.
    if (outraChave)
        return std::nullopt;
    const xml::Node raiz = d.SelectSingleNode(QStringLiteral("/*"));
    const RespostaSincronaCte r = le(raiz);
    if (!codigo.match(r.status).hasMatch() || !daEmpresa(raiz))
        return std::nullopt;
    return r;
}

QString PedeDactePdf(const QString& xml, const QString& chave)
{
    const QString pdf = PdfDacte(chave);
    if (fs::FileExists(pdf))
        fs::DeleteFile(fs::Resolve(pdf));
    const auto comando = LinhaDactePdf(xml);
    QString erro = QStringLiteral("O caminho do XML não pode ser passado ao monitor: ") + xml;
    if (comando && EnviaComando(*comando, &erro))
        return {};
    return erro;
}

bool CopiaDactePdf(const QString& chave, const QString& destino, const std::function<bool()>& aguardar)
{
    const QString pdf = PdfDacte(chave);
    fs::SteadyFile inteiro;
    const bool pronto = clk::WaitShowingCountdown([&] { return fs::FileExists(pdf) && inteiro(fs::Resolve(pdf)); },
                                                  aguardar, [](int) {}, 30, 30);
    return pronto && fs::CopyFile(fs::Resolve(pdf), destino);
}

}  // namespace cte
