#include "shell/rotinas.h"

#include "platform/text.h"
#include "platform/vb.h"
#include "shell/variaveis.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace rotinas {

namespace {

// The two tables pair position by position.
constexpr char16_t kAcentosOrigem[] = u"ª´ÀÈàèÁÉÍÓÚáéíóúÇçÂÊÔâêôÃÑÕãñõÜü&€º\r\n";
constexpr char16_t kAcentosDestino[] = u"  AEaeAEIOUaeiouCcAEOaeoANOanoUuEC  ;";
static_assert(std::size(kAcentosOrigem) == 38 && std::size(kAcentosDestino) == 38);

constexpr char16_t kValorXmlOrigem[] = u"./<ª´ÀÈàèÁÉÍÓÚáéíóúÇçÂÊÔâêôÃÑÕãñõÜü&€º\r\n";
static_assert(std::size(kValorXmlOrigem) == 41);

QString TrocaPorTabela(const QString& texto, const char16_t* origem, const char16_t* destino)
{
    QString saida = texto;
    for (QChar& c : saida) {
        for (int i = 0; origem[i] != 0; ++i) {
            if (c.unicode() == origem[i]) {
                c = QChar(destino[i]);
                break;
            }
        }
    }
    return saida;
}

bool EhDigito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int DigitoVerificador(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// Inserts the separators of a mask at fixed digit positions: keeps leading zeros, which a
// numeric format would drop.
QString Mascara(const QString& digitos, std::initializer_list<std::pair<int, QChar>> separadores)
{
    QString saida;
    int inicio = 0;
    for (const auto& [pos, sep] : separadores) {
        saida += digitos.mid(inicio, pos - inicio);
        saida += sep;
        inicio = pos;
    }
    saida += digitos.mid(inicio);
    return saida;
}

// Check digits over all characters but the last two, skipping the mask separators. A capital
// letter (a CNPJ's, since it may carry them) counts its ASCII code less 48, as a digit does;
// any other character takes its place in the count with value 0.
template <typename PesoFn1, typename PesoFn2>
bool ConfereDigitos(const QString& doc, const QString& separadores, PesoFn1 peso1, PesoFn2 peso2)
{
    int soma1 = 0;
    int soma2 = 0;
    int n = 0;
    const qsizetype corpo = doc.size() - 2;
    for (qsizetype i = 0; i < corpo; ++i) {
        const QChar c = doc.at(i);
        if (separadores.contains(c))
            continue;
        ++n;
        const int d = EhDigito(c) || (c >= u'A' && c <= u'Z') ? c.unicode() - u'0' : 0;
        soma1 += peso1(n) * d;
        soma2 += peso2(n) * d;
    }
    const int dv1 = DigitoVerificador(soma1);
    soma2 += 2 * dv1;
    const int dv2 = DigitoVerificador(soma2);
    return vb::Val(doc.right(2)) == 10.0 * dv1 + dv2;
}

}  // namespace

QString TiraAcentos(const QString& texto)
{
    return TrocaPorTabela(texto, kAcentosOrigem, kAcentosDestino);
}

// One digit repeated ("000.000.000-00", "111.111.111-11") passes the digit test and names
// nobody: the authority refuses such a document as any other with a wrong digit.
static bool UmSoDigito(const QString& doc)
{
    const QString digitos = DigitosDocumento(doc);
    return digitos.isEmpty() || digitos.count(digitos.front()) == digitos.size();
}

bool FormaCnpj(const QString& cnpj)
{
    if (cnpj.size() != 14 || !EhDigito(cnpj[12]) || !EhDigito(cnpj[13]))
        return false;
    return std::all_of(cnpj.cbegin(), cnpj.cend() - 2, [](QChar c) { return EhDigito(c) || (c >= u'A' && c <= u'Z'); });
}

bool CnpjComLetras(const QString& cnpj)
{
    return FormaCnpj(cnpj) && !SoDigitos(cnpj);
}

// A CNPJ with letters, bare or masked as the Receita prints it ("12ABC34501DE35",
// "12.ABC.345/01DE-35"; small letters taken as capitals): its masked form when its check digits
// are right. nullopt for a text of another shape, which the numeric forms then judge.
static std::optional<ResultadoCpfCnpj> ConfereCnpjComLetras(const QString& doc)
{
    const QString t = doc.toUpper();
    QString bruto = t;
    if (t.size() == 18) {
        if (t[2] != u'.' || t[6] != u'.' || t[10] != u'/' || t[15] != u'-')
            return std::nullopt;
        bruto = TiraMascara(t);
    }
    if (!CnpjComLetras(bruto))
        return std::nullopt;
    const QString cnpj = Mascara(bruto, {{2, u'.'}, {5, u'.'}, {8, u'/'}, {12, u'-'}});
    const bool ok = ConfereDigitos(
        cnpj, QStringLiteral("./-"),
        [](int n) { return n < 5 ? 6 - n : 14 - n; },
        [](int n) { return n < 6 ? 7 - n : 15 - n; });
    return ok ? ResultadoCpfCnpj{cnpj, true} : ResultadoCpfCnpj{};
}

ResultadoCpfCnpj ConfereCpfCnpj(const QString& doc)
{
    if (const auto comLetras = ConfereCnpjComLetras(doc))
        return *comLetras;
    // Letters anywhere else make no document (an 18-character text ending in "CPF" aside): were
    // they counted as 0, a CNPJ of letters would pass with the wrong check digits.
    const bool sufixoCpf = doc.size() == 18 && doc.mid(15, 3) == u"CPF";
    if (!sufixoCpf && std::any_of(doc.cbegin(), doc.cend(), [](QChar c) { return c.isLetter(); }))
        return {};
    const bool inicioNumerico = doc.size() >= 2 && EhDigito(doc[0]) && EhDigito(doc[1]);
    if (!inicioNumerico || doc.size() < 11 || doc.size() > 18)
        return {};

    if (doc.size() == 11 || (doc.size() == 14 && doc[3] == u'.')) {
        const QString cpf = doc.size() == 11
            ? Mascara(doc, {{3, u'.'}, {6, u'.'}, {9, u'-'}})
            : doc;
        const bool ok = !UmSoDigito(cpf) && ConfereDigitos(
            cpf, QStringLiteral(".-"), [](int n) { return 11 - n; }, [](int n) { return 12 - n; });
        return ok ? ResultadoCpfCnpj{cpf, true} : ResultadoCpfCnpj{};
    }

    if (doc.size() == 18 && doc.mid(15, 3) == u"CPF")
        return {doc, true};

    const QString cnpj = doc.size() == 14
        ? Mascara(doc, {{2, u'.'}, {5, u'.'}, {8, u'/'}, {12, u'-'}})
        : doc;
    const bool ok = !UmSoDigito(cnpj) && ConfereDigitos(
        cnpj, QStringLiteral("./-"),
        [](int n) { return n < 5 ? 6 - n : 14 - n; },
        [](int n) { return n < 6 ? 7 - n : 15 - n; });
    return ok ? ResultadoCpfCnpj{cnpj, true} : ResultadoCpfCnpj{};
}

bool GtinAceito(const QString& gtin)
{
    return gtin.isEmpty() || gtin == QLatin1String("SEM GTIN") || GtinCorreto(gtin);
}

bool GtinCorreto(const QString& gtin)
{
    const qsizetype n = gtin.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || !std::all_of(gtin.cbegin(), gtin.cend(), EhDigito))
        return false;
    // Weights 3 and 1 alternate from the digit beside the check digit, whatever the length.
    int soma = 0;
    for (qsizetype i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += peso * (gtin[i].unicode() - u'0');
    return gtin[n - 1].unicode() - u'0' == (10 - soma % 10) % 10;
}

bool NcmCompleto(const QString& ncm)
{
    QString digitos = ncm.trimmed();
    digitos.remove(u'.');
    return (digitos.size() == 8 && std::all_of(digitos.cbegin(), digitos.cend(), EhDigito)) ||
           digitos == QLatin1String("00");
}

std::optional<QString> PlacaVeiculo(const QString& texto)
{
    QString placa;
    for (const QChar c : texto) {
        if (c != u'-' && !c.isSpace())
            placa += c.toUpper();
    }
    auto letra = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    // Three letters, a digit, a letter (Mercosul) or a digit (old), two digits.
    if (placa.size() != 7 || !letra(placa[0]) || !letra(placa[1]) || !letra(placa[2]) || !EhDigito(placa[3]) ||
        !(letra(placa[4]) || EhDigito(placa[4])) || !EhDigito(placa[5]) || !EhDigito(placa[6]))
        return std::nullopt;
    return placa;
}

std::optional<QString> RntrcDigitado(const QString& texto)
{
    QString digitos = TiraMascara(texto);
    digitos.removeIf([](QChar c) { return c.isSpace(); });
    if (!SoDigitos(digitos, 8))
        return std::nullopt;
    return digitos;
}

static bool ConfereGtin(QString& gtin)
{
    if (gtin.isEmpty() || !std::all_of(gtin.cbegin(), gtin.cend(), EhDigito))
        return false;

    // The 13-digit form of the number: leading zeros beyond 13 digits carry no value; a GTIN-14
    // that starts with another digit keeps its 14.
    qsizetype zeros = 0;
    while (gtin.size() - zeros > 13 && gtin[zeros] == u'0')
        ++zeros;
    gtin = gtin.mid(zeros).rightJustified(13, u'0');
    return GtinCorreto(gtin);
}

QString DataSql(const QDate& data)
{
    if (!data.isValid())
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(data.month(), 2, 10, QChar(u'0'))
        .arg(data.day())
        .arg(data.year(), 4, 10, QChar(u'0'));
}

bool SoDigitos(const QString& texto, int tamanho)
{
    if (texto.isEmpty() || (tamanho >= 0 && texto.size() != tamanho))
        return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool SemChave(const QString& chave)
{
    if (chave.trimmed().compare(QLatin1String("SEM GTIN"), Qt::CaseInsensitive) == 0)
        return true;
    return std::none_of(chave.cbegin(), chave.cend(), [](QChar c) { return c.isLetterOrNumber() && c != u'0'; });
}

bool SimplesNacional(const QString& crt)
{
    const QString c = crt.trimmed().left(1);
    return c == u"1" || c == u"4";
}

bool NcmSemChave(const QString& ncm)
{
    return ncm.trimmed() != QLatin1String("00") && SemChave(ncm);
}

QString DigitosDocumento(const QString& documento)
{
    const QString digitos = text::DocumentoSemMascara(documento);
    return SemChave(digitos) ? QString() : digitos;
}

QString DocumentoGuardado(const QString& digitado)
{
    const QString cnpj = text::DocumentoSemMascara(digitado);
    return cnpj.size() == 14 && ConfereCpfCnpj(digitado.trimmed()).valido ? cnpj : digitado;
}

QString DocumentoMostrado(const QString& guardado)
{
    if (!FormaCnpj(guardado))
        return guardado;
    const ResultadoCpfCnpj r = ConfereCpfCnpj(guardado);
    return r.valido ? r.formatado : guardado;
}

QStringList FormasDoDocumento(const QString& documento)
{
    const QString digitos = DigitosDocumento(documento);
    if (digitos.isEmpty())
        return {};
    QStringList formas{digitos};
    if (digitos.size() == 11)
        formas << Mascara(digitos, {{3, u'.'}, {6, u'.'}, {9, u'-'}});
    else if (digitos.size() == 14)
        formas << Mascara(digitos, {{2, u'.'}, {5, u'.'}, {8, u'/'}, {12, u'-'}});
    return formas;
}

CondicaoSql BuscaPorDocumento(const QString& coluna, const QString& documento)
{
    const QStringList formas = FormasDoDocumento(documento);
    if (formas.isEmpty())
        return {QStringLiteral("0"), {}};
    CondicaoSql c{coluna + QStringLiteral(" in (?") + QStringLiteral(", ?").repeated(formas.size() - 1) +
                      QStringLiteral(")"),
                  {}};
    for (const QString& f : formas)
        c.params << f;
    return c;
}

QString TiraMascara(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        if (c != u'.' && c != u'/' && c != u'-')
            saida += c;
    }
    return saida;
}

QString PontoParaVirgula(const QString& texto)
{
    QString saida = texto;
    saida.replace(u'.', u',');
    return saida;
}

QString LimpaValorXml(const QString& texto)
{
    QString saida = texto;
    for (QChar& c : saida) {
        if (c == u'.') {
            c = u',';
        } else {
            for (const char16_t* p = kValorXmlOrigem; *p != 0; ++p) {
                if (c.unicode() == *p) {
                    c = u' ';
                    break;
                }
            }
        }
    }
    return saida;
}

QString ValorAntesTag(const QString& texto)
{
    const qsizetype pos = texto.indexOf(u'<');
    const QString valor = pos < 0 ? texto : texto.left(pos);
    return vb::IsNumeric(valor) ? LimpaValorXml(valor) : valor;
}

ResultadoCpfCnpj ValidarCpfCnpj(const QString& doc)
{
    const ResultadoCpfCnpj r = ConfereCpfCnpj(doc);
    Var.CpfCnpjFormatado = r.formatado;
    Var.DocValido = r.valido;
    return r;
}

bool ValidaGtin(QString& gtin)
{
    const bool ok = ConfereGtin(gtin);
    Var.GtinValido = ok ? "S" : "N";
    return ok;
}

}  // namespace rotinas
