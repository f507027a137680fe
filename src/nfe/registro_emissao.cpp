#include "nfe/registro_emissao.h"

#include "invoice/chave_acesso.h"
#include "invoice/item_nota.h"
#include "nfe/cancelamento.h"
#include "nfe/monitor_pastas.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "platform/xml.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace nfe {

bool StatusAutorizada(const QString& status)
{
    const QString st = status.trimmed();
    return st == QLatin1String("100") || st == QLatin1String("150");
}

bool StatusDenegada(const QString& status)
{
    static const QStringList denegacoes = {QStringLiteral("110"), QStringLiteral("205"), QStringLiteral("301"),
                                           QStringLiteral("302"), QStringLiteral("303")};
    return denegacoes.contains(status.trimmed());
}

std::optional<QString> StatusProtocoloArquivado(const QString& caminho, const QString& elementoChave,
                                                const QString& chave, QString* ambiente)
{
    if (!ChaveValida(chave) || caminho.isEmpty() || !fs::FileExists(caminho))
        return std::nullopt;
    const auto bytes = LeRespostaInteira(caminho);
    if (!bytes || bytes->trimmed().isEmpty())
        return std::nullopt;
    xml::Document doc;
    if (!doc.LoadUtf8(*bytes))
        return std::nullopt;  // cut short, or no XML at all
    static const QRegularExpression codigo(QStringLiteral("^\\d{3}$"));
    for (const xml::Node& prot : doc.SelectNodes(QStringLiteral("//infProt"))) {
        if (prot.child(elementoChave).text().trimmed() != chave)
            continue;
        const QString st = prot.child(QStringLiteral("cStat")).text().trimmed();
        if (codigo.match(st).hasMatch()) {
            if (ambiente)
                *ambiente = prot.child(QStringLiteral("tpAmb")).text().trimmed();
            return st;
        }
    }
    return std::nullopt;
}

QStringList ChavesDaNota(const QString& chave)
{
    const QString c = chave.trimmed();
    if (!ChaveValida(c))
        return {};
    QStringList chaves{c};
    for (const QString& tipo : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString gemea = saida::ChaveComTipoEmissao(c, tipo);
        if (!gemea.isEmpty() && !chaves.contains(gemea))
            chaves << gemea;
    }
    return chaves;
}

std::optional<DesfechoArquivado> ProcuraDesfechoArquivado(const QStringList& chaves, const QStringList& meses,
                                                          QStringList* ilegiveis)
{
    auto naoLido = [ilegiveis](const QString& caminho) {
        if (ilegiveis && !ilegiveis->contains(caminho))
            ilegiveis->append(caminho);
    };
    if (!Var.PastaAutorizados.isEmpty())
        for (const QString& mes : meses)
            for (const QString& chave : chaves) {
                if (!ChaveValida(chave))
                    continue;
                const QString autorizado = fs::Resolve(ArquivoAutorizado(mes, chave));
                if (!fs::FileExists(autorizado))
                    continue;
                // A denial filed among the authorised is still a denial; a refusal or another
                // key's protocol there is no outcome of this invoice.
                const auto st = StatusProtocoloArquivado(autorizado, QStringLiteral("chNFe"), chave);
                if (st && (StatusAutorizada(*st) || StatusDenegada(*st)))
                    return DesfechoArquivado{*st, QFileInfo(autorizado).fileName(), chave};
                naoLido(autorizado);
            }
    if (!Var.PastaEnviados.isEmpty())
        for (const QString& mes : meses)
            for (const QString& chave : chaves) {
                if (!ChaveValida(chave))
                    continue;
                const QString denegado = fs::Resolve(ArquivoDenegado(mes, chave));
                if (!fs::FileExists(denegado))
                    continue;
                const auto st = StatusProtocoloArquivado(denegado, QStringLiteral("chNFe"), chave);
                if (st && StatusDenegada(*st))
                    return DesfechoArquivado{*st, QFileInfo(denegado).fileName(), chave};
                naoLido(denegado);
            }
    return std::nullopt;
}
std::optional<double> ValorAutorizado(const QStringList& chaves, const QStringList& meses)
{
    if (Var.PastaAutorizados.isEmpty())
        return std::nullopt;
    for (const QString& mes : meses)
        for (const QString& chave : chaves) {
            const QString autorizado = fs::Resolve(ArquivoAutorizado(mes, chave));
            const auto st = StatusProtocoloArquivado(autorizado, QStringLiteral("chNFe"), chave);
            if (!st || !StatusAutorizada(*st))
                continue;
            const auto bytes = LeRespostaInteira(autorizado);
            xml::Document doc;
            if (!bytes || !doc.LoadUtf8(*bytes))
                continue;
            const xml::Node vNF = doc.SelectSingleNode(QStringLiteral("//NFe/infNFe/total/ICMSTot/vNF"));
            bool ok = false;
            const double v = vNF.isNull() ? 0 : vNF.text().trimmed().toDouble(&ok);
            if (ok)
                return vb::RoundHalfUp(v, 2);
        }
    return std::nullopt;
}

QStringList MesesDaNota(const QVariant& dte, const QString& chave)
{
    QStringList meses;
    const QString data = dte.toString();
    if (!data.trimmed().isEmpty() && vb::IsDate(data))
        meses << cancelamento::AnoMes(vb::CDate(data));
    if (ChaveValida(chave)) {
        // Digits 3 to 6 of the key: year and month of the emission (YYMM).
        const QString daChave = chave.mid(4, 2) + QStringLiteral("20") + chave.mid(2, 2);
        if (!meses.contains(daChave))
            meses << daChave;
    }
    return meses;
}

QString CondicaoNotaPendente(db::Database& banco)
{
    schema::EnsureShippedIndex(banco, QStringLiteral("nf_dados_aberta"));
    return QStringLiteral("ok = 'N' and (processada = 'N' or (trim(coalesce(processada, '')) = '' and tpems is not null))");
}

QString AvisoArquivosIlegiveis(const QStringList& ilegiveis)
{
    if (ilegiveis.isEmpty())
        return {};
    return QStringLiteral("Atenção! Os arquivos abaixo, deixados pelo monitor da NF-e, não trazem a autorização nem a "
                          "denegação da NF-e do seu nome (vazios, incompletos, de outra chave, de outra empresa, de "
                          "outro ambiente ou de uma rejeição): o resultado não foi gravado. Consulte a situação da "
                          "NF-e (CONSULTAR NFe).\r\n") +
           ilegiveis.join(QStringLiteral("\r\n"));
}

}  // namespace nfe
