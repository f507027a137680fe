#include "fiscalfiles/sped_ecf.h"

#include "fiscalfiles/efd_registro.h"
#include "fiscalfiles/verificador_efd_guia.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"

#include <QDate>
#include <QStringView>
#include <algorithm>
#include <cmath>

namespace ecf {

namespace {

// Piece n of a line split at "|"; "" past the last one.
QString EcfPeca(const QStringList& pecas, int n)
{
    return n < pecas.size() ? pecas[n] : QString();
}

// An amount or rate of the file, written with the decimal comma; anything else counts as 0.
double EcfNumero(const QString& texto)
{
    QString t = texto.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// A product value as stored: numbers with the decimal comma and no fixed decimals.
QString EcfValor(const QVariant& v)
{
    return efd::Campo(fiscal::TextoCampo(v));
}

double EcfDouble(const QVariant& v)
{
    bool ok = false;
    const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
    return ok ? d : 0.0;
}

QString EcfCstPisCofins(const QVariant& aliquota)
{
    return EcfDouble(aliquota) != 0.0 ? QStringLiteral("01") : QStringLiteral("06");
}

QString EcfMontante(const QString& valorItem, double aliquota)
{
    return efd::Valor(EcfNumero(valorItem) * aliquota / 100.0, QStringLiteral("####0.00"));
}

// Guia Prático EFD ICMS/IPI, general rules: "Todos os campos alfanuméricos terão tamanho máximo
// de 255 caracteres, exceto se houver indicação distinta"; 0200's DESCR_ITEM has no other.
constexpr int kTamanhoDescricao = 255;

QString Linha0200(const QStringList& p, Contexto& ctx)
{
    const auto prod = ctx.produto(EcfPeca(p, 2));
    if (!prod && ctx.naoEncontrado)
        ctx.naoEncontrado();
    // No product: its fields stay empty rather than take another item's values.
    const Produto v = prod.value_or(Produto{});
    const QString ncm = EcfValor(v.ncm);
    const auto cst = [&](const QVariant& a) { return prod ? EcfCstPisCofins(a) : QString(); };
    // A description goes cut to the guide's size, as the EFD-Contribuições writer cuts it, and
    // the run's list says so; two codes cut would become one, so a code is left to the check.
    QString descricao = EcfPeca(p, 3);
    if (descricao.size() > kTamanhoDescricao) {
        ctx.cortes << efd::AvisoCorte(QStringLiteral("DESCR_ITEM"),
                                      QStringLiteral("do item %1 (linha %2)").arg(EcfPeca(p, 2)).arg(ctx.linha),
                                      descricao.size(), kTamanhoDescricao);
        descricao = efd::CortaCampo(descricao, kTamanhoDescricao);
    }
    return efd::Registro(QStringLiteral("0200"),
                         {EcfPeca(p, 2), descricao, EcfValor(v.cdgtin), QString(), EcfPeca(p, 6),
                          QStringLiteral("00"), ncm, QString(), ncm.left(2), QString(), EcfValor(v.Icms),
                          EcfValor(v.cdgru), vb::Trim(EcfValor(v.grupo)), QString(), EcfValor(v.csosn),
                          EcfValor(v.Cst), EcfValor(v.rbc), QString(), QString(), QStringLiteral("53"),
                          EcfValor(v.ipi), QString(), cst(v.pis), QString(), EcfValor(v.pis), QString(),
                          cst(v.cofins), QString(), EcfValor(v.cofins), QString(), QString()});
}

QString LinhaC425(const QStringList& p, Contexto& ctx)
{
    const auto prod = ctx.produto(EcfPeca(p, 2));
    const double pis = prod ? EcfDouble(prod->pis) : 0.65;
    const double cofins = prod ? EcfDouble(prod->cofins) : 3.0;
    const QString valor = EcfPeca(p, 5);
    return efd::Registro(QStringLiteral("C425"), {EcfPeca(p, 2), EcfPeca(p, 3), EcfPeca(p, 4), valor,
                                                  EcfMontante(valor, pis), EcfMontante(valor, cofins)});
}

QString Totalizador(const QString& aliquota, const Contexto& ctx)
{
    const QString t = aliquota.trimmed();
    if (t.isEmpty())
        return {};
    // A rate is a percentage: anything else (1e308, inf, nan, a negative) names no totalizer,
    // and is never turned into a whole number it does not fit.
    const double taxa = EcfNumero(t);
    if (!std::isfinite(taxa) || taxa < 0 || taxa > 100)
        return {};
    const QString inteira = QString::number(qint64(vb::RoundHalfUp(taxa, 0)));
    return ctx.totalizadores.value(inteira);
}

// Whether an amount or rate of the file is zero: no digit but 0 (the empty field too).
bool EcfZero(QStringView texto)
{
    return std::none_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

// The guide's situations without ICMS (x30, x40, x41, x50, x60) carry no rate, base or tax: an
// item or analytic record the rework puts in one of them keeps none the printer program wrote.
bool SemImposto(const QString& cst)
{
    return verificaefd::CstDoRegimeNormal(cst) && verificaefd::CstSemImposto(QStringView(cst).mid(1));
}

QString LinhaC470(const QStringList& p, Contexto& ctx)
{
    const auto prod = ctx.produto(EcfPeca(p, 2));
    if (!prod && ctx.naoEncontrado)
        ctx.naoEncontrado();
    const QString valor = EcfPeca(p, 6);
    QString cst = EcfPeca(p, 7), cfop = EcfPeca(p, 8), aliq = EcfPeca(p, 9), vpis = EcfPeca(p, 10),
            vcofins = EcfPeca(p, 11);
    QString cstPis, aliqPis, cstCofins, aliqCofins;
    if (prod) {
        cst = EcfValor(prod->origem) + EcfValor(prod->Cst);
        static const QStringList tributadas = {"00", "20", "40", "41"};
        cfop = tributadas.contains(cst.mid(1)) ? QStringLiteral("5102") : QStringLiteral("5405");
        // The rate goes with the situation, and with it the totalizer the item stands under.
        if (SemImposto(cst) && !EcfZero(aliq))
            aliq = QStringLiteral("0");
        vpis = EcfMontante(valor, EcfDouble(prod->pis));
        vcofins = EcfMontante(valor, EcfDouble(prod->cofins));
        cstPis = EcfCstPisCofins(prod->pis);
        aliqPis = EcfValor(prod->pis);
        cstCofins = EcfCstPisCofins(prod->cofins);
        aliqCofins = EcfValor(prod->cofins);
    }
    const QStringList campos = {EcfPeca(p, 2), EcfPeca(p, 3), EcfPeca(p, 4), EcfPeca(p, 5), valor, cst, cfop,
                                aliq, vpis, vcofins, cstPis, QString(), valor, aliqPis, QString(),
                                QString(), cstCofins, QString(), valor, aliqCofins, QString(), QString(),
                                QString(), QStringLiteral("1"), efd::Campo(Totalizador(aliq, ctx))};
    return QStringLiteral("|C470|") + campos.join(u'|');
}

QString LinhaC490(const QStringList& p)
{
    QString cst = EcfPeca(p, 2), cfop = EcfPeca(p, 3);
    if (cst.mid(1) == QLatin1String("30")) {
        cst = cst.left(1) + QStringLiteral("60");
        cfop = QStringLiteral("5405");
    }
    QString aliq = EcfPeca(p, 4), base = EcfPeca(p, 6), icms = EcfPeca(p, 7);
    if (SemImposto(cst))
        for (QString* v : {&aliq, &base, &icms})
            if (!EcfZero(*v))
                *v = QStringLiteral("0,00");
    return efd::Registro(QStringLiteral("C490"), {cst, cfop, aliq, EcfPeca(p, 5), base, icms, EcfPeca(p, 8)});
}

// The first of the names that the record set has as a column: the product register of this
// system keeps the CSOSN in cfop, the ICMS situation in st and the base reduction in rbcicms,
// where the external order program's table has csosn, Cst and rbc. A column neither has
// counts as empty.
QVariant EcfColuna(db::Recordset& rs, std::initializer_list<const char*> nomes)
{
    for (const char* nome : nomes)
        for (int i = 0; i < rs.FieldCount(); ++i)
            if (rs.FieldName(i).compare(QLatin1String(nome), Qt::CaseInsensitive) == 0)
                return rs[i].value();
    return {};
}

}  // namespace

Produtos::Produtos(db::DatabasePtr banco, const QString& ordem)
    : banco_(std::move(banco)), sql_(QStringLiteral("select * from produtos where ref = ? order by ") + ordem)
{
}

std::optional<Produto> Produtos::operator()(const QString& codigo)
{
    const auto it = vistos_.constFind(codigo);
    if (it != vistos_.constEnd())
        return *it;
    std::optional<Produto> r;
    db::Recordset rs = banco_->OpenRecordset(sql_, {codigo});
    if (!rs.Eof()) {
        Produto p;
        p.cdgtin = EcfColuna(rs, {"cdgtin"});
        p.ncm = EcfColuna(rs, {"ncm"});
        p.Icms = EcfColuna(rs, {"Icms"});
        p.cdgru = EcfColuna(rs, {"cdgru"});
        p.grupo = EcfColuna(rs, {"grupo"});
        p.csosn = EcfColuna(rs, {"csosn", "cfop"});
        p.Cst = EcfColuna(rs, {"Cst", "st"});
        p.origem = EcfColuna(rs, {"origem"});
        p.rbc = EcfColuna(rs, {"rbc", "rbcicms"});
        p.ipi = EcfColuna(rs, {"ipi"});
        p.pis = EcfColuna(rs, {"pis"});
        p.cofins = EcfColuna(rs, {"cofins"});
        r = p;
    }
    rs.Close();
    vistos_.insert(codigo, r);
    return r;
}

QString OrdemProdutos(bool baseExterna, const QString& tipoIntegracao)
{
    return baseExterna && tipoIntegracao == QLatin1String("00") ? QStringLiteral("ref") : QStringLiteral("cdbarra");
}

void CriaEcfTot(db::Database& dados)
{
    dados.EnsureSchema(QStringLiteral("select aliq, cdtot from Ecf_Tot where 0"),
                       {QStringLiteral("create table if not exists Ecf_Tot (aliq REAL, cdtot TEXT COLLATE NOCASE)")});
}

QHash<QString, QString> LeTotalizadores(db::Database& dados)
{
    QHash<QString, QString> r;
    db::Recordset rs = dados.OpenRecordset(QStringLiteral("select aliq, cdtot from Ecf_Tot order by aliq"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString aliq = fiscal::TextoCampo(rs["aliq"].value());
        if (!aliq.isEmpty() && !r.contains(aliq))
            r.insert(aliq, rs["cdtot"].toString());
    }
    rs.Close();
    return r;
}

QString ReescreveLinha(const QString& linha, Contexto& ctx)
{
    const QStringView cabeca = QStringView(linha).left(6);
    if (cabeca == u"|0000|") {
        const QStringList p = linha.split(u'|');
        ctx.inicio = EcfPeca(p, 4);
        ctx.cnpj = EcfPeca(p, 7);
        return linha;
    }
    if (cabeca == u"|0200|")
        return Linha0200(linha.split(u'|'), ctx);
    if (cabeca == u"|C425|")
        return LinhaC425(linha.split(u'|'), ctx);
    if (cabeca == u"|C470|")
        return LinhaC470(linha.split(u'|'), ctx);
    if (cabeca == u"|C490|")
        return LinhaC490(linha.split(u'|'));
    return linha;
}

QString NomeSaida(const QString& cnpj, const QString& inicio)
{
    const QString digitos = efd::Documento(cnpj);
    const QString mesAno = inicio.mid(2, 6);
    if (digitos.isEmpty() || mesAno.size() != 6 || efd::Digitos(mesAno) != mesAno)
        return {};
    return digitos + u'_' + mesAno + QStringLiteral("_ecf.txt");
}

QString AvisoFimAntesDoMes(const QString& fim)
{
    const QDate dia = QDate::fromString(fim, QStringLiteral("ddMMyyyy"));
    if (!dia.isValid() || dia.day() == dia.daysInMonth())
        return {};
    return QStringLiteral("Atenção! O período do arquivo termina em %1, antes do último dia do mês (%2).\r\n"
                          "O Guia Prático EFD ICMS/IPI só o admite quando as atividades do estabelecimento se "
                          "encerram nesse dia: confira antes de entregá-lo.")
        .arg(dia.toString(QStringLiteral("dd/MM/yyyy")),
             QDate(dia.year(), dia.month(), dia.daysInMonth()).toString(QStringLiteral("dd/MM/yyyy")));
}

Leitura Le(const QString& entrada, int guardar, const std::function<void(qint64)>& progresso)
{
    Leitura r;
    text::TextReader in;
    if (!in.open(entrada))
        return r;
    r.aberto = true;
    while (!in.AtEnd()) {
        const QString linha = in.LineInput();
        if (r.linhas < guardar)
            r.primeiras << linha;
        if (linha.startsWith(QLatin1String("|0000|"))) {
            const QStringList p = linha.split(u'|');
            r.inicio = EcfPeca(p, 4);
            r.fim = EcfPeca(p, 5);
            r.cnpj = EcfPeca(p, 7);
        }
        if ((++r.linhas & 0xFFF) == 0 && progresso)
            progresso(r.linhas);
    }
    // The name of the output and the count come from the whole file.
    if (in.failed()) {
        r.aberto = false;
        r.erro = in.failureMessage();
    }
    return r;
}

QStringList JuntaAnaliticos(const QStringList& linhas)
{
    // Two records of a situation without ICMS become one key (CST_ICMS, CFOP and the zero rate)
    // once the rework turns 30 into 60 and drops their rates: the guide has one record a key
    // under the reduction Z, its VL_OPR the operations' sum.
    QStringList r;
    QHash<QString, qsizetype> lugar;
    QHash<QString, qint64> soma;
    for (const QString& linha : linhas) {
        const QStringList p = linha.split(u'|');
        const QString cst = EcfPeca(p, 2);
        const auto opr = verificaefd::CentavosBytes(EcfPeca(p, 5).toLatin1());
        if (!SemImposto(cst) || !opr) {
            r << linha;
            continue;
        }
        const QString chave = cst + u'|' + EcfPeca(p, 3);
        const auto it = lugar.constFind(chave);
        if (it == lugar.constEnd()) {
            lugar.insert(chave, r.size());
            soma.insert(chave, *opr);
            r << linha;
            continue;
        }
        qint64& total = soma[chave];
        total += *opr;
        QStringList primeira = r[*it].split(u'|');
        primeira[5] = verificaefd::ReaisGuia(total);
        if (EcfPeca(primeira, 8).isEmpty() && !EcfPeca(p, 8).isEmpty())
            primeira[8] = EcfPeca(p, 8);
        r[*it] = primeira.join(u'|');
    }
    return r;
}

Resultado Gera(const QString& entrada, const QString& caminho, Contexto& ctx, int guardar,
               const std::function<void(qint64)>& progresso, const std::function<QString(const QString&)>& confere)
{
    Resultado r;
    r.caminho = caminho;
    text::TextReader in;
    if (!in.open(entrada)) {
        r.erro = QStringLiteral("Não foi possível ler o arquivo ") + entrada;
        return r;
    }
    text::TextWriter out;
    if (!out.open(caminho, text::OpenMode::Output, true)) {
        r.erro = out.errorText();
        return r;
    }
    const auto escreve = [&](const QString& linha) {
        if (r.linhas < guardar)
            r.primeiras << linha;
        if (!out.Print(linha))
            return false;
        if ((++r.linhas & 0xFFF) == 0 && progresso)
            progresso(r.linhas);
        return true;
    };
    // A reduction Z's analytic records (C490) follow one another: they are written together,
    // joined where the rework made two of one key, and the counts of block C, of C490 and of the
    // file (C990, 9900, 9999) lose the lines joined.
    QStringList analiticos;
    qint64 juntadas = 0;
    const auto escreveAnaliticos = [&] {
        const QStringList juntos = JuntaAnaliticos(analiticos);
        juntadas += analiticos.size() - juntos.size();
        analiticos.clear();
        for (const QString& linha : juntos)
            if (!escreve(linha))
                return false;
        return true;
    };
    const auto descontaJuntadas = [&](const QString& linha) {
        if (juntadas == 0)
            return linha;
        const bool contagem = linha.startsWith(QLatin1String("|C990|")) || linha.startsWith(QLatin1String("|9999|"));
        const bool doC490 = linha.startsWith(QLatin1String("|9900|C490|"));
        if (!contagem && !doC490)
            return linha;
        QStringList p = linha.split(u'|');
        const int campo = doC490 ? 3 : 2;
        bool ok = false;
        const qint64 n = EcfPeca(p, campo).toLongLong(&ok);
        if (!ok)
            return linha;
        p[campo] = QString::number(n - juntadas);
        return p.join(u'|');
    };
    bool gravando = true;
    qint64 lidas = 0;
    while (gravando && !in.AtEnd()) {
        ctx.linha = ++lidas;
        const QString linha = ReescreveLinha(in.LineInput(), ctx);
        if (linha.startsWith(QLatin1String("|C490|"))) {
            analiticos << linha;
            continue;
        }
        if (!analiticos.isEmpty() && !escreveAnaliticos())
            break;
        gravando = escreve(descontaJuntadas(linha));
    }
    if (gravando && !analiticos.isEmpty())
        escreveAnaliticos();
    // The writer, left unclosed, drops its temporary file: half a fiscal file is never delivered.
    if (in.failed()) {
        r.erro = in.failureMessage();
        return r;
    }
    if (!out.Close(confere)) {
        r.erro = out.errorText();
        return r;
    }
    r.completo = true;
    return r;
}

}  // namespace ecf
