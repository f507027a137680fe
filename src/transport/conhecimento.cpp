#include "transport/conhecimento.h"

#include "invoice/chave_acesso.h"
#include "invoice/numeracao_nota.h"
#include "nfe/danfe.h"
#include "nfe/registro_emissao.h"
#include "output/monitor_acbr.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "transport/estado_cte.h"
#include "transport/manifesto.h"

#include <QFileInfo>

namespace cte {

namespace {

const QString kBanco = QStringLiteral("bdCTE.mdb");
constexpr saida::CaixaNumeracao kCaixaCte{"cte", "ctenumero"};

// The shipped schema's statements, comments left out.
QStringList ComandosDoEsquema()
{
    QString semComentarios;
    for (const QString& linha : schema::Sql(kBanco).split(u'\n')) {
        if (!linha.trimmed().startsWith(QStringLiteral("--")))
            semComentarios += linha + u'\n';
    }
    QStringList out;
    for (const QString& c : semComentarios.split(u';')) {
        if (!c.trimmed().isEmpty())
            out << c.trimmed();
    }
    return out;
}

}  // namespace

db::DatabasePtr BancoCte()
{
    const QString caminho = settings::PathIn(Var.PastaDados, kBanco);
    schema::CreateIfMissing(kBanco, caminho);
    auto banco = db::OpenDatabase(caminho);
    banco->EnsureSchema(QStringLiteral("select ctenumero from cte where 0 = 1"), ComandosDoEsquema());
    // Installations made before the correction letters get their table alone.
    QStringList cartas;
    for (const QString& c : ComandosDoEsquema())
        if (c.contains(QLatin1String("CTEcartacorr"), Qt::CaseInsensitive))
            cartas << c;
    banco->EnsureSchema(QStringLiteral("select nrev from CTEcartacorr where 0 = 1"), cartas);
    return banco;
}

bool BancoCteExiste() { return fs::FileExists(settings::PathIn(Var.PastaDados, kBanco)); }

qint64 TomaNumeroCte(const db::DatabasePtr& banco, const QString& serie, const QDate& dte)
{
    return saida::TomaNumeroCaixa(
        banco, kCaixaCte, serie,
        [&](db::Recordset& rs) {
            rs["ctenr"] = QString::number(rs["ctenumero"].toLongLong());
            AbreConhecimento(rs);
            rs["dte"] = db::DateIso(dte);
        },
        saida::kMaiorNumeroTransporte);
}

std::optional<QString> ChaveCte(const QString& cUF, const QString& cnpj, const QDate& emissao, const QString& serie,
                                const QString& numero, QString* erro)
{
    return saida::ChaveTransporte(QStringLiteral("57"), cUF, cnpj, emissao, serie, numero, erro);
}

std::optional<QString> SerieConfigurada()
{
    const auto linha = settings::LastLine(Var.PastaDados, QStringLiteral("CteSerie.txt"));
    if (!linha)
        return std::nullopt;
    return vb::Format(linha->trimmed(), "##0");
}

std::optional<QString> PastaMonitorConfigurada()
{
    const auto linha = settings::LastLine(Var.PastaPrograma, QStringLiteral("RedeAcbrPDF.txt"));
    if (!linha)
        return std::nullopt;
    return settings::AsFolder(*linha);
}

QString SerieGravada()
{
    return SerieConfigurada().value_or(QString());
}

QString PastaMonitorGravada()
{
    const auto linha = settings::LastLine(Var.PastaPrograma, QStringLiteral("RedeAcbrPDF.txt"));
    return linha ? linha->trimmed() : QString();
}

bool SerieAceita(const QString& serie)
{
    const QString t = serie.trimmed();
    return !t.isEmpty() && t.size() <= 3 && rotinas::SoDigitos(t);
}

bool GravaParametros(const QString& serie, const QString& pastaMonitor, QString* erro)
{
    const QString arqSerie = settings::PathIn(Var.PastaDados, QStringLiteral("CTeSerie.txt"));
    const QString arqPasta = settings::PathIn(Var.PastaPrograma, QStringLiteral("RedeAcbrPDF.txt"));
    for (const auto& [arquivo, linha] : {std::pair{arqSerie, serie}, std::pair{arqPasta, pastaMonitor}}) {
        if (!text::WriteAllLines(arquivo, {linha}, true)) {
            if (erro)
                *erro = QStringLiteral("Não foi possível gravar %1.").arg(arquivo);
            return false;
        }
    }
    return true;
}

QString PastaDoArquivo(const QString& arquivo)
{
    const int barra = std::max(arquivo.lastIndexOf(u'\\'), arquivo.lastIndexOf(u'/'));
    return barra < 0 ? QString() : arquivo.left(barra + 1);
}

Selecao SelecaoTodos()
{
    return {QStringLiteral("select * from cte order by dte desc"), {}, {}};
}

Selecao SelecaoPeriodo(const QDate& inicio, const QDate& fim, const QString& textoInicio, const QString& textoFim)
{
    return {QStringLiteral("select * from cte where dte >= ? and dte <= ? order by dte"),
            {db::DateIso(inicio), db::DateIso(fim)},
            QStringLiteral("LISTANDO O PERÍODO: ") + textoInicio + u' ' + textoFim};
}

Selecao SelecaoNumero(const QString& numero)
{
    return {QStringLiteral("select * from cte where ctenr = ?"), {numero}, QStringLiteral("LISTANDO O CTe No: ") + numero};
}

Selecao SelecaoTomador(const QString& documento)
{
    // By the payer's digits, under the forms a CT-e keeps them in; a payer without a document
    // lists none of the CT-e kept without one.
    const rotinas::CondicaoSql c = rotinas::BuscaPorDocumento(QStringLiteral("cpftoma"), documento);
    return {QStringLiteral("select * from cte where ") + c.condicao + QStringLiteral(" order by dte"), c.params,
            QStringLiteral("LISTANDO CTe DO TOMADOR: ") + documento};
}

Selecao SelecaoSituacao(const QString& ok)
{
    // The states as the CT-e's owner reads its column.
    QString titulo = QStringLiteral("SOMENTE CTe PENDENTES");
    Estado estado = Estado::Digitacao;
    if (ok == QStringLiteral("A")) {
        titulo = QStringLiteral("SOMENTE CTe AUTORIZADOS");
        estado = Estado::Autorizado;
    } else if (ok == QStringLiteral("C")) {
        titulo = QStringLiteral("SOMENTE CTe CANCELADOS");
        estado = Estado::Cancelado;
    }
    return {QStringLiteral("select * from cte where ") + CondicaoSituacao(estado) + QStringLiteral(" order by dte"), {},
            titulo};
}

QString XmlAutorizado(const QDate& dte, const QString& chave)
{
    return fs::Join(Var.PastaAutorizados, dte.toString(QStringLiteral("MMyyyy")) + u'/' + chave.trimmed() +
                                              QStringLiteral("-proccte.xml"));
}

std::optional<QString> LinhaImprimeDacte(const QString& xml, bool cancelado)
{
    if (cancelado) {
        if (!acbr::ArgumentoSeguro(xml, true))
            return std::nullopt;
        return QStringLiteral("CTE.IMPRIMIRDACTE(\"") + xml + QStringLiteral("\",,1,,1,1)");
    }
    const auto arg = acbr::ArgumentoSemAspas(xml);
    if (!arg)
        return std::nullopt;
    return QStringLiteral("CTE.IMPRIMIRDACTE(") + *arg + u')';
}

std::optional<QString> LinhaDactePdf(const QString& xml)
{
    if (!acbr::ArgumentoSeguro(xml, true))
        return std::nullopt;
    return QStringLiteral("CTE.IMPRIMIRDACTePDF(\"") + xml + QStringLiteral("\")");
}

std::optional<QString> LinhaImprimeEvento(const QString& evento, const QString& xml)
{
    const auto ev = acbr::ArgumentoSemAspas(evento);
    const auto doc = acbr::ArgumentoSemAspas(xml);
    if (!ev || !doc)
        return std::nullopt;
    return QStringLiteral("CTE.ImprimirEvento(") + *ev + u',' + *doc + QStringLiteral(",,1,1)");
}

QString EventoCancelamento(const QDate& dte, const QString& chave)
{
    return fs::Join(Var.PastaAutorizados, dte.toString(QStringLiteral("MMyyyy")) + u'/' + chave.trimmed() +
                                              QStringLiteral("_110111_01-procEventoCTe.xml"));
}

QString EventoCartaCorrecao(const QDate& dte, const QString& chave, int seq)
{
    return fs::Join(Var.PastaAutorizados, dte.toString(QStringLiteral("MMyyyy")) + u'/' + chave.trimmed() +
                                              QStringLiteral("_110110_") + vb::Format(seq, "00") +
                                              QStringLiteral("-procEventoCTe.xml"));
}

std::optional<acbr::Pedido> EnviaComando(const QString& linha, QString* erro)
{
    if (Var.PastaAcbrCte.trimmed().isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Caminho do PDF Acbr não definido!");
        return std::nullopt;
    }
    // The monitor's one door, with the CT-e monitor's folder: its command and answer under its channel.
    return danfe::EnviaComando(linha, erro, nullptr, Var.PastaAcbrCte);
}

const QStringList& UfsFederacao()
{
    static const QStringList ufs{"RO", "AC", "AM", "RR", "PA", "AP", "TO", "MA", "PI", "CE", "RN", "PB", "PE", "AL",
                                 "SE", "BA", "MG", "ES", "RJ", "SP", "PR", "SC", "RS", "MS", "MT", "GO", "DF"};
    return ufs;
}

std::optional<double> Aliquota(db::Database& banco, const QString& uf, const QString& ufdest)
{
    const QVariant v =
        banco.Scalar(QStringLiteral("select aliqicm from TAbIcm where uf = ? and ufdest = ?"), {uf, ufdest});
    if (!v.isValid())
        return std::nullopt;
    return v.isNull() ? 0.0 : v.toDouble();
}

static void GravaAliquotaUmaVez(const db::DatabasePtr& banco, const QString& uf, const QString& ufdest, double aliquota)
{
    db::Transaction t(banco);
    if (banco->Execute(QStringLiteral("update TAbIcm set aliqicm = ? where uf = ? and ufdest = ?"),
                       {aliquota, uf, ufdest}) == 0)
        banco->Execute(QStringLiteral("insert into TAbIcm (uf, ufdest, aliqicm) values (?, ?, ?)"),
                       {uf, ufdest, aliquota});
    t.Commit();
}

void GravaAliquota(const db::DatabasePtr& banco, const QString& uf, const QString& ufdest, double aliquota)
{
    // Another workstation's short writes may keep the file a while: tried again whole.
    db::Repete(banco, [&] { GravaAliquotaUmaVez(banco, uf, ufdest, aliquota); });
}

void ExcluiAliquota(db::Database& banco, const QString& uf, const QString& ufdest)
{
    banco.Execute(QStringLiteral("delete from TAbIcm where uf = ? and ufdest = ?"), {uf, ufdest});
}

QStringList ListaAliquotas(db::Database& banco, UltimoListado& ultimo)
{
    auto tres = [](const QString& s) { return s.left(3).leftJustified(3, u' '); };
    const QString separador(81, u'-');
    QStringList linhas;
    QString origens, destinos, aliquotas;
    auto rs = banco.OpenRecordset(QStringLiteral("select uf, ufdest, aliqicm from TAbIcm order by uf, ufdest"));
    for (; !rs.Eof(); rs.MoveNext()) {
        if (rs["uf"].toString().trimmed() != ultimo.uf.trimmed()) {
            linhas << origens << destinos << aliquotas << separador;
            origens.clear();
            destinos.clear();
            aliquotas.clear();
        }
        ultimo.uf = tres(rs["uf"].toString());
        ultimo.ufdest = tres(rs["ufdest"].toString());
        ultimo.aliquota = tres(vb::CStr(rs["aliqicm"].value()));
        origens += ultimo.uf;
        destinos += ultimo.ufdest;
        aliquotas += ultimo.aliquota;
    }
    linhas << origens << destinos << aliquotas << separador;
    return linhas;
}

}  // namespace cte
