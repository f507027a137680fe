#include "nfe/vigencia_regras.h"

#include "platform/clock.h"
#include "registers/tabibge.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFile>

namespace nfe {

namespace {

QDate DataDaTabela(const QString& v)
{
    return QDate::fromString(v.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

QString DataBrasil(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The lines of one rule; empty when the table does not date it.
std::vector<const VigenciaRegra*> LinhasDaRegra(const QString& raiz, const QString& codigo)
{
    std::vector<const VigenciaRegra*> r;
    for (const VigenciaRegra& v : VigenciasRegras())
        if (v.raiz == raiz && v.codigo.compare(codigo, Qt::CaseInsensitive) == 0)
            r.push_back(&v);
    return r;
}

bool DoEstado(const VigenciaRegra& v, const QString& uf)
{
    if (v.uf == QLatin1String("*"))
        return true;
    return !uf.isEmpty() && v.uf.compare(uf.trimmed(), Qt::CaseInsensitive) == 0;
}

// The first day of a line in the document's environment: homologation has its own date; an
// environment not known is taken as production, whose date is never the earlier.
QDate InicioNoAmbiente(const VigenciaRegra& v, const QString& tpAmb)
{
    return tpAmb.trimmed() == QLatin1String("2") ? v.homologacao : v.producao;
}

// The act as a message names it: the source up to its first remark.
QString AtoDaRegra(const QString& raiz, const QString& codigo)
{
    const QString fonte = FonteDaRegra(raiz, codigo);
    const qsizetype fim = fonte.indexOf(u':');
    return (fim < 0 ? fonte : fonte.left(fim)).trimmed();
}

}  // namespace

std::vector<VigenciaRegra> LeVigencias(const QByteArray& texto)
{
    std::vector<VigenciaRegra> t;
    const QList<QByteArray> linhas = texto.split('\n');
    for (qsizetype i = 1; i < linhas.size(); ++i) {  // the first line is the header
        const QStringList c = QString::fromUtf8(linhas.at(i)).trimmed().split(u'\t');
        if (c.size() < 8 || c[0].toInt() <= 0)
            continue;
        t.push_back({c[0].toInt(), c[1].trimmed(), c[2].trimmed(), c[3].trimmed(), DataDaTabela(c[4]),
                     DataDaTabela(c[5]), DataDaTabela(c[6]), c[7].trimmed()});
    }
    return t;
}

const std::vector<VigenciaRegra>& VigenciasRegras()
{
    static const std::vector<VigenciaRegra> tabela = [] {
        QFile f(QStringLiteral(":/data/regras-vigencia.tsv"));
        return f.open(QIODevice::ReadOnly) ? LeVigencias(f.readAll()) : std::vector<VigenciaRegra>{};
    }();
    return tabela;
}

DiaDoDocumento DiaDoPedido(const xml::Node& raiz)
{
    DiaDoDocumento d;
    QString nome = raiz.name();
    nome = nome.mid(nome.indexOf(u':') + 1);
    if (nome == QLatin1String("envEvento") || nome == QLatin1String("eventoMDFe") || nome == QLatin1String("eventoCTe")) {
        // An event is dated by its own moment; its state is the body it is sent to.
        xml::Node inf = raiz.child(QStringLiteral("evento")).child(QStringLiteral("infEvento"));
        if (inf.isNull())
            inf = raiz.child(QStringLiteral("infEvento"));
        d.dia = QDate::fromString(inf.child(QStringLiteral("dhEvento")).text().left(10), Qt::ISODate);
        d.tpAmb = inf.child(QStringLiteral("tpAmb")).text();
        d.uf = tabibge::SiglaUF(inf.child(QStringLiteral("cOrgao")).text());
        return d;
    }
    // The document's information group (infNFe, infCte, infMDFe), its identification and issuer.
    const xml::Node inf = raiz.firstElement();
    const xml::Node ide = inf.child(QStringLiteral("ide"));
    d.dia = QDate::fromString(ide.child(QStringLiteral("dhEmi")).text().left(10), Qt::ISODate);
    d.tpAmb = ide.child(QStringLiteral("tpAmb")).text();
    d.uf = inf.child(QStringLiteral("emit")).child(QStringLiteral("enderEmit")).child(QStringLiteral("UF")).text();
    if (d.uf.isEmpty())
        d.uf = tabibge::SiglaUF(ide.child(QStringLiteral("cUF")).text());
    return d;
}

bool RegraDatada(const QString& raiz, const QString& codigo)
{
    return !LinhasDaRegra(raiz, codigo).empty();
}

bool RegraEmVigor(const QString& raiz, const QString& codigo, const DiaDoDocumento& d)
{
    const auto linhas = LinhasDaRegra(raiz, codigo);
    if (linhas.empty())
        return true;
    // A document without a readable day is taken on today's.
    const QDate dia = d.dia.isValid() ? d.dia : clk::Date();
    for (const VigenciaRegra* v : linhas) {
        if (!DoEstado(*v, d.uf))
            continue;
        const QDate inicio = InicioNoAmbiente(*v, d.tpAmb);
        if (inicio.isValid() && inicio <= dia && (!v->fim.isValid() || dia <= v->fim))
            return true;
    }
    return false;
}

QDate InicioDaRegra(const QString& raiz, const QString& codigo, const DiaDoDocumento& d)
{
    QDate primeiro;
    for (const VigenciaRegra* v : LinhasDaRegra(raiz, codigo)) {
        const QDate inicio = InicioNoAmbiente(*v, d.tpAmb);
        if (DoEstado(*v, d.uf) && inicio.isValid() && (!primeiro.isValid() || inicio < primeiro))
            primeiro = inicio;
    }
    return primeiro;
}

QString FonteDaRegra(const QString& raiz, const QString& codigo)
{
    const auto linhas = LinhasDaRegra(raiz, codigo);
    return linhas.empty() ? QString() : linhas.front()->fonte;
}

QString AmbienteConfigurado()
{
    QString a = Var.Ambiente.trimmed().left(1);
    if (a.isEmpty() && !Var.PastaDados.isEmpty())
        if (const auto linha = settings::FirstLine(Var.PastaDados, QStringLiteral("ambiente.ini")))
            a = linha->trimmed().left(1);
    return a;
}

QString RecusaDocumentoDeConsumidor(const NotaReferenciando& nota, const QString& modelo, int* regra,
                                    const QString& codigo)
{
    const QString nfe = QStringLiteral("NFe");
    const QString nome = modelo == QLatin1String("65") ? QStringLiteral("uma NFC-e (modelo 65)")
                                                       : QStringLiteral("um CF-e SAT (modelo 59)");
    const bool cfopDeCupom = codigo.isEmpty() || codigo == QLatin1String("I08-180");
    const bool saida = codigo != QLatin1String("I08-180");
    const QString regraSaida = codigo.isEmpty() || codigo == QLatin1String("I08-180") ? QStringLiteral("BA02-35") : codigo;
    // The CFOP of a note for a sale the coupon already recorded (5929/6929): never an NFC-e.
    if (cfopDeCupom && modelo == QLatin1String("65") && RegraEmVigor(nfe, QStringLiteral("I08-180"), nota.quando)) {
        for (const QString& cfop : nota.cfops) {
            if (cfop != QLatin1String("5929") && cfop != QLatin1String("6929"))
                continue;
            if (regra)
                *regra = 375;
            return QStringLiteral("Erro! A NF-e com o CFOP %1 (lançamento relativo a cupom fiscal) não pode referenciar "
                                  "uma NFC-e: a SEFAZ recusa essa referência em documentos de %2 em diante (%3). A NFC-e "
                                  "já é o documento fiscal da venda: retire-a da aba NF Referênciada, ou, para dar uma "
                                  "NF-e ao cliente, cancele a NFC-e no prazo e emita a NF-e da venda com o CFOP da "
                                  "operação.")
                .arg(cfop, DataBrasil(InicioDaRegra(nfe, QStringLiteral("I08-180"), nota.quando)),
                     AtoDaRegra(nfe, QStringLiteral("I08-180")));
        }
    }
    if (!saida || (modelo != QLatin1String("65") && modelo != QLatin1String("59")) || nota.tpNF != QLatin1String("1") ||
        nota.finNFe == QLatin1String("2") || nota.finNFe == QLatin1String("4") || !RegraEmVigor(nfe, regraSaida, nota.quando))
        return {};
    if (regra)
        *regra = 679;
    return QStringLiteral("Erro! A NF-e de saída de finalidade %1 não pode referenciar %2: a SEFAZ recusa essa referência "
                          "em documentos de %3 em diante (%4). Só a nota de entrada, a complementar (2) e a de "
                          "devolução (4) referenciam o documento do consumidor. Retire a referência da aba NF "
                          "Referênciada (o cupom já é o documento fiscal da venda), ou, para dar uma NF-e ao cliente, "
                          "cancele o cupom no prazo e emita a NF-e da venda.")
        .arg(nota.finNFe.isEmpty() ? QStringLiteral("1") : nota.finNFe, nome,
             DataBrasil(InicioDaRegra(nfe, regraSaida, nota.quando)), AtoDaRegra(nfe, regraSaida));
}

namespace {

struct ReferenciaDatada {
    const char* tag;
    const char* codigo;
    int numero;
    const char* documento;
};
const ReferenciaDatada kReferenciasDatadas[] = {
    {"refNF", "BA03-10", 681, "a nota fiscal modelo 1, 1A ou 2"},
    {"refNFP", "BA10-10", 682, "a nota fiscal de produtor"},
    {"refECF", "BA20-30", 924, "o cupom fiscal emitido por ECF"},
};

const ReferenciaDatada* ReferenciaDaTag(const QString& tag)
{
    for (const ReferenciaDatada& r : kReferenciasDatadas)
        if (tag == QLatin1String(r.tag))
            return &r;
    return nullptr;
}

}  // namespace

bool ReferenciaAceita(const QString& tag, const DiaDoDocumento& d)
{
    const ReferenciaDatada* r = ReferenciaDaTag(tag);
    return !r || !RegraDatada(QStringLiteral("NFe"), QString::fromLatin1(r->codigo)) ||
           !RegraEmVigor(QStringLiteral("NFe"), QString::fromLatin1(r->codigo), d);
}

QString RecusaReferenciaProibida(const QString& tag, const DiaDoDocumento& d, int* regra)
{
    if (ReferenciaAceita(tag, d))
        return {};
    const ReferenciaDatada* r = ReferenciaDaTag(tag);
    if (regra)
        *regra = r->numero;
    const QString nfe = QStringLiteral("NFe"), codigo = QString::fromLatin1(r->codigo);
    return QStringLiteral("Erro! A NF-e não pode mais referenciar %1: a SEFAZ recusa essa referência em documentos de %2 "
                          "em diante (%3). Referencie o documento eletrônico que a operação tiver (a chave de "
                          "acesso da NF-e, na opção \"0 - Nota Fiscal Eletrônica\" da aba NF Referênciada), ou "
                          "descreva o documento antigo nas informações complementares da nota.")
        .arg(QString::fromUtf8(r->documento), DataBrasil(InicioDaRegra(nfe, codigo, d)), AtoDaRegra(nfe, codigo));
}

}  // namespace nfe
