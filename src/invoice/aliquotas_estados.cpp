#include "invoice/aliquotas_estados.h"

#include "invoice/vigencia_tributos.h"
#include "platform/clock.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace saida {

namespace {

double Numero(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().replace(u',', u'.').toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace

QList<EstadoIcms> LeEstadosIcms(const QByteArray& texto)
{
    QList<EstadoIcms> estados;
    const QList<QByteArray> linhas = texto.split('\n');
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QString linha = QString::fromUtf8(linhas.at(i)).remove(u'\r');
        if (linha.trimmed().isEmpty())
            continue;
        const QStringList c = linha.split(u'\t');
        if (c.size() < 6)
            continue;
        // The fund of this line: a later line of a state already read adds a period of its fund
        // (an extension, a change of its goods), its rates being the first line's.
        FundoEstado f;
        f.percentual = Numero(c.at(3));
        const QString mercadorias = c.at(4).trimmed();
        for (const QString& m : mercadorias.split(u',', Qt::SkipEmptyParts)) {
            if (m.trimmed() == QLatin1String("*"))
                f.emTodas = true;
            else if (m.trimmed() == QLatin1String("?"))
                f.naoLido = true;
            else
                f.ncms << m.trimmed();
        }
        f.inicio = DiaDaTabela(c.value(7));
        f.fim = DiaDaTabela(c.value(8));
        f.ato = c.value(9).trimmed();
        const QString incidencia = c.value(10).trimmed().toLower();
        f.incidencia = incidencia == QLatin1String("todas")        ? IncidenciaFundo::TodaOperacao
                       : incidencia == QLatin1String("consumidor") ? IncidenciaFundo::ConsumidorFinal
                                                                   : IncidenciaFundo::NaoLida;
        f.incidenciaAto = c.value(11).trimmed();
        const QString uf = c.at(0).trimmed().toUpper();
        auto ja = std::find_if(estados.begin(), estados.end(), [&](const EstadoIcms& e) { return e.uf == uf; });
        if (ja != estados.end()) {
            if (f.percentual > 0)
                ja->fundos << f;
            continue;
        }
        EstadoIcms e;
        e.uf = uf;
        e.cduf = c.at(1).trimmed();
        e.interna = Numero(c.at(2));
        if (f.percentual > 0)
            e.fundos << f;
        const QString admitidos = c.at(5).trimmed();
        if (admitidos.startsWith(QLatin1String("<=")))
            e.fcpAte = Numero(admitidos.mid(2));
        else
            for (const QString& p : admitidos.split(u';', Qt::SkipEmptyParts))
                e.fcpAdmitidos << Numero(p);
        if (c.size() > 6)
            for (const QString& a : c.at(6).split(u',', Qt::SkipEmptyParts))
                e.aliquotasMercadorias << a.trimmed();
        estados << e;
    }
    return estados;
}

namespace {

QString Digitos(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

// The entry of the longest prefix of the code ("prefix", "-prefix" or "prefix=value"), nullptr
// when none matches: a code left out of a listed heading stays out.
const QString* EntradaMaisLonga(const QStringList& entradas, const QString& ncm)
{
    const QString codigo = Digitos(ncm);
    const QString* melhor = nullptr;
    qsizetype tamanho = 0;
    for (const QString& m : entradas) {
        const QString prefixo = m.section(u'=', 0, 0).remove(u'-');
        if (!prefixo.isEmpty() && codigo.startsWith(prefixo) && prefixo.size() > tamanho) {
            tamanho = prefixo.size();
            melhor = &m;
        }
    }
    return melhor;
}

bool Igual(double a, double b) { return std::fabs(a - b) < 0.005; }

QString Taxa(double v) { return QString::number(v, 'f', 2).replace(u'.', u',') + u'%'; }

}  // namespace

const QList<EstadoIcms>& EstadosIcms()
{
    static const QList<EstadoIcms> estados = [] {
        QFile f(QStringLiteral(":/data/icms-estados.tsv"));
        return f.open(QIODevice::ReadOnly) ? LeEstadosIcms(f.readAll()) : QList<EstadoIcms>{};
    }();
    return estados;
}

const EstadoIcms* EstadoIcmsDe(const QString& ufOuCodigo)
{
    const QString chave = ufOuCodigo.trimmed().toUpper();
    if (chave.isEmpty())
        return nullptr;
    for (const EstadoIcms& e : EstadosIcms())
        if (e.uf == chave || e.cduf == chave)
            return &e;
    return nullptr;
}

const FundoEstado* FundoDoDia(const EstadoIcms& estado, const QDate& dia)
{
    const QDate d = dia.isValid() ? dia : clk::Date();
    for (const FundoEstado& f : estado.fundos)
        if (DiaNoPeriodo(d, f.inicio, f.fim))
            return &f;
    return nullptr;
}

bool FundoAlcanca(const FundoEstado& fundo, const QString& ncm)
{
    // The longest prefix decides: a position left out of a chapter the fund takes stays out, and
    // out of every good where the line takes them all.
    const QString* m = EntradaMaisLonga(fundo.ncms, ncm);
    return m ? !m->startsWith(u'-') : fundo.emTodas;
}

namespace {

// Lines of the same days are the items of one act (and a general rate after its list): the first
// that takes the goods decides, so a listed good never pays the general rate as well.
const FundoEstado* LinhaDaMercadoria(const EstadoIcms& e, const QString& ncm, const QDate& d)
{
    for (const FundoEstado& f : e.fundos)
        if (f.percentual > 0 && DiaNoPeriodo(d, f.inicio, f.fim) && FundoAlcanca(f, ncm))
            return &f;
    return nullptr;
}

}  // namespace

const FundoEstado* FundoDaMercadoria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    return e ? LinhaDaMercadoria(*e, ncm, dia.isValid() ? dia : clk::Date()) : nullptr;
}

double FcpDaMercadoria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia)
{
    const FundoEstado* f = FundoDaMercadoria(ufOuCodigo, ncm, dia);
    return f ? f->percentual : 0;
}

namespace {

// Whether a line of the state's fund holds the day: the fund is in its term.
bool FundoNoTermo(const EstadoIcms& e, const QDate& d)
{
    return std::any_of(e.fundos.cbegin(), e.fundos.cend(),
                       [&](const FundoEstado& f) { return f.percentual > 0 && DiaNoPeriodo(d, f.inicio, f.fim); });
}

const FundoEstado* LinhaNaoLidaDoDia(const EstadoIcms& e, const QDate& d)
{
    for (const FundoEstado& f : e.fundos)
        if (f.percentual > 0 && f.naoLido && DiaNoPeriodo(d, f.inicio, f.fim))
            return &f;
    return nullptr;
}

}  // namespace

double FcpDoEstado(const EstadoIcms* estado, const QString& ncm, const QDate& dia, double cadastro)
{
    if (!estado)
        return cadastro;
    const QDate d = dia.isValid() ? dia : clk::Date();
    if (const FundoEstado* f = LinhaDaMercadoria(*estado, ncm, d))
        return f->percentual;
    // A good outside the lines read may be one of the items not read: the issuer's own register's
    // rate for it is not dropped. An act read to its end charges none on it.
    if (LinhaNaoLidaDoDia(*estado, d))
        return cadastro;
    if (FundoNoTermo(*estado, d))
        return 0;
    // No line of the fund holds the day: its term is over (or not begun); a state the table keeps
    // no period for may still have a fund its authority admits (its goods not kept).
    if (!estado->fundos.isEmpty() || (estado->fcpAte <= 0 && estado->fcpAdmitidos.isEmpty()))
        return 0;
    return cadastro;
}

double FcpDoEstado(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, double cadastro)
{
    return FcpDoEstado(EstadoIcmsDe(ufOuCodigo), ncm, dia, cadastro);
}

double FcpDeOutroEstado(const EstadoIcms* estado, const QString& ncm, const QDate& dia, std::optional<double> daVenda)
{
    if (!estado)
        return 0;
    const QDate d = dia.isValid() ? dia : clk::Date();
    if (const FundoEstado* f = LinhaDaMercadoria(*estado, ncm, d))
        return f->percentual;
    // The issuer's register speaks for its own state's act only: for the items of this state's act
    // not read, what the clerk typed for the sale.
    if (LinhaNaoLidaDoDia(*estado, d))
        return std::max(0.0, daVenda.value_or(0));
    return 0;
}

double FcpDeOutroEstado(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                        std::optional<double> daVenda)
{
    return FcpDeOutroEstado(EstadoIcmsDe(ufOuCodigo), ncm, dia, daVenda);
}

const FundoEstado* LinhaNaoLida(const QString& ufOuCodigo, const QString& ncm, const QDate& dia)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    if (!e)
        return nullptr;
    const QDate d = dia.isValid() ? dia : clk::Date();
    return LinhaDaMercadoria(*e, ncm, d) ? nullptr : LinhaNaoLidaDoDia(*e, d);
}

QString AvisoFundoNaoLido(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                          std::optional<double> daVenda)
{
    const FundoEstado* f = LinhaNaoLida(ufOuCodigo, ncm, dia);
    if (!f)
        return {};
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    const double cobrado = std::max(0.0, daVenda.value_or(0));
    return QStringLiteral("Atenção! O fundo de combate à pobreza de %1 não foi lido por inteiro no ato (%2). "
                          "Se a mercadoria (NCM %3) estiver entre os itens não lidos, digite no campo \"% FCP\" "
                          "do item o percentual desse fundo para esta venda: o cadastro do produto vale só "
                          "para o fundo do estado do emitente. Cobrado neste item: %4.")
        .arg(e->uf, f->ato, ncm.trimmed(),
             daVenda ? Taxa(cobrado) : QStringLiteral("nenhum (nada digitado para esta venda)"));
}

const FundoEstado* LinhaDoFundoProprio(const QString& ufOuCodigo, const QString& ncm, const QDate& dia)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    if (!e)
        return nullptr;
    const QDate d = dia.isValid() ? dia : clk::Date();
    if (const FundoEstado* f = LinhaDaMercadoria(*e, ncm, d))
        return f;
    return LinhaNaoLidaDoDia(*e, d);
}

bool FundoNaOperacaoPropria(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, bool consumidorFinal)
{
    const FundoEstado* f = LinhaDoFundoProprio(ufOuCodigo, ncm, dia);
    return !f || f->incidencia != IncidenciaFundo::ConsumidorFinal || consumidorFinal;
}

QString AvisoIncidenciaNaoLida(const QString& ufOuCodigo, const QString& ncm, const QDate& dia, bool consumidorFinal,
                               double cobrado)
{
    const FundoEstado* f = consumidorFinal ? nullptr : LinhaDoFundoProprio(ufOuCodigo, ncm, dia);
    if (!f || f->incidencia != IncidenciaFundo::NaoLida || !(cobrado > 0))
        return {};
    return QStringLiteral("Atenção! O ato do fundo de combate à pobreza de %1 (%2) não foi lido quanto a quem o "
                          "suporta: se ele cair só sobre a operação destinada a consumidor final, esta venda "
                          "(\"Cons. Final\" 0 - Não) não o deveria na operação própria. Cobrado neste item "
                          "(NCM %3): %4 sobre o ICMS próprio.")
        .arg(EstadoIcmsDe(ufOuCodigo)->uf, f->ato, ncm.trimmed(), Taxa(cobrado));
}

QString AvisoFcpDigitadoDiferente(const QString& ufOuCodigo, const QString& ncm, const QDate& dia,
                                  bool semConsumidorFinal, double digitado, double cobrado)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    if (!e || Igual(digitado, cobrado))
        return {};
    const FundoEstado* linha = LinhaDoFundoProprio(ufOuCodigo, ncm, dia);
    const FundoEstado* f = linha ? linha : FundoDoDia(*e, dia);
    QString ato = f ? f->ato : QStringLiteral("o estado não cobra fundo de combate à pobreza nesta data");
    if (f && !linha)
        ato += QStringLiteral("; o ato não alcança estas mercadorias");
    // A fund its act charges on the goods only on the operation to a final consumer: the reason it
    // is 0 here.
    else if (semConsumidorFinal && linha && linha->incidencia == IncidenciaFundo::ConsumidorFinal && !(cobrado > 0))
        ato += QStringLiteral("; o fundo cai só sobre a operação destinada a consumidor final");
    return QStringLiteral("Atenção! O percentual digitado no campo \"% FCP\" (%1) não é o que o fundo de combate "
                          "à pobreza de %2 cobra neste item (NCM %3): quem decide é o ato do estado (%4). O item foi "
                          "gravado com %5, que o campo agora mostra.")
        .arg(Taxa(digitado), e->uf, ncm.trimmed(), ato, Taxa(cobrado));
}

std::optional<double> AliquotaInternaDaMercadoria(const QString& ufOuCodigo, const QString& ncm)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    const QString* m = e ? EntradaMaisLonga(e->aliquotasMercadorias, ncm) : nullptr;
    if (!m || m->startsWith(u'-'))
        return std::nullopt;
    return Numero(m->section(u'=', 1));
}

bool FcpAdmitido(const QString& ufOuCodigo, double percentual)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    if (!e)
        return true;  // a state the table does not know (abroad) is not judged here
    if (e->fcpAte > 0 && percentual > 0 && (percentual < e->fcpAte || Igual(percentual, e->fcpAte)))
        return true;
    for (double p : e->fcpAdmitidos)
        if (Igual(p, percentual))
            return true;
    return false;
}

QString FcpAdmitidosTexto(const QString& ufOuCodigo)
{
    const EstadoIcms* e = EstadoIcmsDe(ufOuCodigo);
    if (!e)
        return {};
    if (e->fcpAte > 0)
        return QStringLiteral("até ") + Taxa(e->fcpAte);
    QStringList t;
    for (double p : e->fcpAdmitidos)
        t << Taxa(p);
    return t.isEmpty() ? QStringLiteral("nenhum (o estado não tem fundo de combate à pobreza)")
                       : t.join(QStringLiteral(" ou "));
}

}  // namespace saida
