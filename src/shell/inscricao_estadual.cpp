#include "shell/inscricao_estadual.h"

#include <QHash>
#include <QList>

#include <algorithm>

#include <initializer_list>

namespace rotinas {

namespace {

int Algarismo(const QString& d, int i)
{
    return d.at(i).unicode() - u'0';
}

// The digits from the first on, each times its weight.
int Soma(const QString& d, std::initializer_list<int> pesos)
{
    int soma = 0, i = 0;
    for (const int p : pesos)
        soma += Algarismo(d, i++) * p;
    return soma;
}

// The first n digits with the weights n + 1 down to 2, the usual form of most states.
int SomaDecrescente(const QString& d, int n)
{
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += Algarismo(d, i) * (n + 1 - i);
    return soma;
}

// 11 less the remainder, 0 where that gives 10 or 11.
int Modulo11(int soma)
{
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool Confere(const QString& d, int posicao, int digito)
{
    return Algarismo(d, posicao) == digito;
}

// The states whose whole check is one digit, the last, 11 less the remainder of the first
// eight digits weighted 9 to 2: CE, ES, MA, MS, PA, PB, PI, SC, SE and TO's nine-digit form.
bool NoveDigitos(const QString& d)
{
    return Confere(d, 8, Modulo11(SomaDecrescente(d, 8)));
}

// AC and DF: two digits over the first eleven and twelve, weights 4,3,2,9..2 and 5,4,3,2,9..2.
bool DoisDigitosTreze(const QString& d)
{
    return Confere(d, 11, Modulo11(Soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 12, Modulo11(Soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

// AL and RN: the weighted sum times 10, its remainder by 11 (10 gives 0).
bool ProdutoPorDez(const QString& d)
{
    const int n = int(d.size()) - 1;
    const int dv = SomaDecrescente(d, n) * 10 % 11;
    return Confere(d, n, dv == 10 ? 0 : dv);
}

bool Amapa(const QString& d)
{
    // The ranges of the number without its digit set a constant added and the digit a
    // remainder of 1 gives.
    const int numero = d.left(8).toInt();
    int p = 0, sobra = 0;
    if (numero <= 3017000)
        p = 5;
    else if (numero <= 3019022)
        p = 9, sobra = 1;
    const int dv = 11 - (p + SomaDecrescente(d, 8)) % 11;
    return Confere(d, 8, dv == 10 ? 0 : dv == 11 ? sobra : dv);
}

bool Amazonas(const QString& d)
{
    const int soma = SomaDecrescente(d, 8);
    return Confere(d, 8, soma < 11 ? 11 - soma : Modulo11(soma));
}

bool Bahia(const QString& d)
{
    // Eight-digit registrations are read with a leading zero: the second digit chooses the
    // modulus. The second check digit is worked first, and enters the first.
    const bool modulo10 = QStringLiteral("0123458").contains(d.at(1));
    auto digito = [modulo10](int soma) { return modulo10 ? (10 - soma % 10) % 10 : Modulo11(soma); };
    const int dv2 = digito(SomaDecrescente(d, 7));
    // The first: the seven digits weighted 9 to 3, and the second check digit weighted 2.
    int soma = SomaDecrescente(d, 7) + Algarismo(d, 8) * 2;
    for (int i = 0; i < 7; ++i)
        soma += Algarismo(d, i);
    const int dv1 = digito(soma);
    return Confere(d, 8, dv2) && Confere(d, 7, dv1);
}

bool Goias(const QString& d)
{
    const int numero = d.left(8).toInt();
    const int resto = SomaDecrescente(d, 8) % 11;
    if (numero == 11094402)
        return Algarismo(d, 8) <= 1;
    const int dv = resto == 0 ? 0 : resto == 1 ? (numero >= 10103105 && numero <= 10119997 ? 1 : 0) : 11 - resto;
    return Confere(d, 8, dv);
}

bool MatoGrosso(const QString& d)
{
    return Confere(d, 10, Modulo11(Soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool MinasGerais(const QString& d)
{
    // The first digit: a 0 put after the municipality's three digits, each digit times 1 and 2
    // by turns, the digits of the products added, up to the next ten.
    const QString doze = d.left(3) + u'0' + d.mid(3, 8);
    int soma = 0;
    for (int i = 0; i < 12; ++i) {
        const int produto = Algarismo(doze, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    return Confere(d, 11, (10 - soma % 10) % 10) &&
           Confere(d, 12, Modulo11(Soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool Parana(const QString& d)
{
    return Confere(d, 8, Modulo11(Soma(d, {3, 2, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 9, Modulo11(Soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

bool Pernambuco(const QString& d)
{
    if (d.size() == 9)  // the e-Fisco form
        return Confere(d, 7, Modulo11(SomaDecrescente(d, 7))) && Confere(d, 8, Modulo11(SomaDecrescente(d, 8)));
    const int dv = 11 - Soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    return Confere(d, 13, dv > 9 ? dv - 10 : dv);
}

bool RioDeJaneiro(const QString& d)
{
    return Confere(d, 7, Modulo11(Soma(d, {2, 7, 6, 5, 4, 3, 2})));
}

bool RioGrandeDoSul(const QString& d)
{
    return Confere(d, 9, Modulo11(Soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool Rondonia(const QString& d)
{
    // The nine-digit form of before August 2000: the municipality's three digits stay out of
    // the sum, the company's five weighted 6 to 2.
    const int dv = d.size() == 9 ? 11 - Soma(d.mid(3), {6, 5, 4, 3, 2}) % 11
                                 : 11 - Soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    return Confere(d, int(d.size()) - 1, dv > 9 ? dv - 10 : dv);
}

bool Roraima(const QString& d)
{
    return Confere(d, 8, Soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// São Paulo's first digit (the ninth), over the eight before it.
int DigitoSaoPaulo(const QString& d)
{
    return Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10;
}

bool SaoPaulo(const QString& d)
{
    return Confere(d, 8, DigitoSaoPaulo(d)) && Confere(d, 11, Soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

bool Tocantins(const QString& d)
{
    if (d.size() == 9)
        return NoveDigitos(d);
    // The eleven-digit form: the third and fourth digits name the kind of business and stay
    // out of the sum.
    static const QStringList tipos = {"01", "02", "03", "99"};
    if (!tipos.contains(d.mid(2, 2)))
        return false;
    return NoveDigitos(d.left(2) + d.mid(4));
}

struct FormaUf {
    int tamanho;           // the digits of the registration, leading zeros included
    int outroTamanho;      // a second form the state keeps, with its own rule (0: none)
    const char* prefixo;   // the digits every registration starts with ("": none checked)
    bool (*confere)(const QString&);
    // A shorter form the state's rule admits written as it is, checked as the longer one with
    // zeros before it (0: none): BA's eight digits of before 2009, MT's nine of its current
    // numbering beside the eleven of its published check.
    int curto = 0;
};

const QHash<QString, FormaUf>& Formas()
{
    static const QHash<QString, FormaUf> formas = {
        {"AC", {13, 0, "01", DoisDigitosTreze}}, {"AL", {9, 0, "24", ProdutoPorDez}},
        {"AP", {9, 0, "03", Amapa}},             {"AM", {9, 0, "", Amazonas}},
        {"BA", {9, 0, "", Bahia, 8}},               {"CE", {9, 0, "", NoveDigitos}},
        {"DF", {13, 0, "", DoisDigitosTreze}},   {"ES", {9, 0, "", NoveDigitos}},
        {"GO", {9, 0, "", Goias}},               {"MA", {9, 0, "12", NoveDigitos}},
        {"MT", {11, 0, "", MatoGrosso, 9}},         {"MS", {9, 0, "", NoveDigitos}},
        {"MG", {13, 0, "", MinasGerais}},        {"PA", {9, 0, "", NoveDigitos}},
        {"PB", {9, 0, "", NoveDigitos}},         {"PR", {10, 0, "", Parana}},
        {"PE", {9, 14, "", Pernambuco}},         {"PI", {9, 0, "", NoveDigitos}},
        {"RJ", {8, 0, "", RioDeJaneiro}},        {"RN", {9, 10, "20", ProdutoPorDez}},
        {"RS", {10, 0, "", RioGrandeDoSul}},     {"RO", {14, 9, "", Rondonia}},
        {"RR", {9, 0, "24", Roraima}},           {"SC", {9, 0, "", NoveDigitos}},
        {"SP", {12, 0, "", SaoPaulo}},           {"SE", {9, 0, "", NoveDigitos}},
        {"TO", {9, 11, "", Tocantins}},
    };
    return formas;
}

const QString kDigito = QStringLiteral("o dígito verificador não confere");

// The lengths a state's registrations are written at, shortest first ("8 ou 9", "9, 11 ou 14").
QList<int> Escritas(const FormaUf& f)
{
    QList<int> t = {f.tamanho};
    for (const int outro : {f.outroTamanho, f.curto})
        if (outro)
            t << outro;
    std::sort(t.begin(), t.end());
    return t;
}

QString Tamanhos(const FormaUf& f)
{
    const QList<int> t = Escritas(f);
    QString texto = QString::number(t.first());
    for (qsizetype i = 1; i < t.size(); ++i)
        texto += (i + 1 == t.size() ? QStringLiteral(" ou ") : QStringLiteral(", ")) + QString::number(t[i]);
    return texto;
}

// The registration read: its digits at its state's length (leading zeros put back), or the
// reason it keeps no rule of its state. forma is Formas()'s entry of the state.
struct Leitura {
    QString digitos;        // at the state's length; for SP's rural producer the 12 after the P
    QString digitados;      // the digits as typed
    QString motivo;         // "" when it keeps its state's rule
    bool produtorRural = false;
};

bool ProdutorRuralSp(const QString& d)
{
    return d.size() == 12 && Confere(d, 8, DigitoSaoPaulo(d));
}

Leitura Le(const QString& ie, QHash<QString, FormaUf>::const_iterator forma)
{
    Leitura l;
    QString texto = ie.trimmed().toUpper();
    // São Paulo's rural producer: P, eight digits, the check digit, three of order.
    l.produtorRural = forma.key() == QLatin1String("SP") && texto.startsWith(u'P');
    if (l.produtorRural)
        texto.remove(0, 1);
    QString digitos;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            digitos += c;
        else if (c != u'.' && c != u'/' && c != u'-' && !c.isSpace()) {
            l.motivo = QStringLiteral("tem caracteres que não são algarismos (só algarismos, ou ISENTO)");
            return l;
        }
    }
    l.digitados = digitos;
    if (l.produtorRural) {
        l.digitos = digitos;
        if (!ProdutorRuralSp(digitos))
            l.motivo = digitos.size() == 12
                           ? kDigito
                           : QStringLiteral("tem %1 dígitos, e as de produtor rural de SP têm 12 depois do P").arg(digitos.size());
        return l;
    }
    qsizetype zeros = 0;
    while (zeros < digitos.size() && digitos.at(zeros) == u'0')
        ++zeros;
    const qsizetype significativos = digitos.size() - zeros;
    const FormaUf& f = *forma;
    const int tamanho = significativos <= f.tamanho ? f.tamanho
                        : f.outroTamanho && significativos <= f.outroTamanho ? f.outroTamanho
                                                                             : 0;
    if (significativos == 0 || tamanho == 0) {
        l.motivo = QStringLiteral("tem %1 dígitos significativos, e as de %2 têm %3")
                       .arg(significativos)
                       .arg(forma.key(), Tamanhos(f));
        return l;
    }
    l.digitos = digitos.mid(zeros).rightJustified(tamanho, u'0');
    // Typed whole at a length of its state (PE's fourteen digits, say, zeros first), it is
    // read as typed.
    if (l.digitos != digitos && (digitos.size() == f.tamanho || digitos.size() == f.outroTamanho) &&
        (!*f.prefixo || digitos.startsWith(QLatin1String(f.prefixo))) && f.confere(digitos))
        l.digitos = digitos;
    if (*f.prefixo && !l.digitos.startsWith(QLatin1String(f.prefixo)))
        l.motivo = QStringLiteral("não começa por %1, como as de %2").arg(QLatin1String(f.prefixo), forma.key());
    else if (!f.confere(l.digitos))
        l.motivo = kDigito;
    // RO's registration of before August 2000 is today the company's five digits and its check
    // digit, the municipality dropped, at fourteen digits: the form the layouts carry.
    else if (forma.key() == QLatin1String("RO") && l.digitos.size() == 9)
        l.digitos = l.digitos.mid(3).rightJustified(f.tamanho, u'0');
    return l;
}

}  // namespace

QString ConfereInscricaoEstadual(const QString& ie, const QString& uf)
{
    const auto forma = Formas().constFind(uf.trimmed().toUpper());
    const QString texto = ie.trimmed().toUpper();
    if (forma == Formas().constEnd() || texto.isEmpty() || texto == QLatin1String("ISENTO"))
        return {};
    return Le(texto, forma).motivo;
}

QString InscricaoNaForma(const QString& ie, const QString& uf)
{
    const auto forma = Formas().constFind(uf.trimmed().toUpper());
    const QString texto = ie.trimmed().toUpper();
    if (forma == Formas().constEnd() || texto.isEmpty() || texto == QLatin1String("ISENTO"))
        return texto;
    const Leitura l = Le(texto, forma);
    if (!l.motivo.isEmpty())
        return texto;
    return l.digitos;
}

QString ConfereInscricaoEscrita(const QString& ie, const QString& uf)
{
    const auto forma = Formas().constFind(uf.trimmed().toUpper());
    const QString texto = ie.trimmed().toUpper();
    if (forma == Formas().constEnd() || texto.isEmpty() || texto == QLatin1String("ISENTO"))
        return {};
    const Leitura l = Le(texto, forma);
    // Written, a rural producer of SP is the 12 digits after its P (the layouts take digits
    // only): they keep the rural rule, starting with 0 as those numbers do, where the ordinary
    // one fails.
    if (!l.motivo.isEmpty() && forma.key() == QLatin1String("SP") && texto.size() == 12 && texto.startsWith(u'0') &&
        ProdutorRuralSp(texto))
        return {};
    if (!l.motivo.isEmpty())
        return l.motivo;
    // SP's rural producer with its P, as the state writes it.
    if (l.produtorRural)
        return texto.mid(1) == l.digitados ? QString()
                                           : QStringLiteral("tem %1 caracteres, e as de produtor rural de SP são P e 12 dígitos")
                                                 .arg(texto.size());
    // Digits only, at a length the state writes (its forms of one rule read through the
    // zeros before them, and each form of its own rule by that rule, as the reading did).
    if (l.digitados != texto || !Escritas(*forma).contains(int(texto.size())))
        return QStringLiteral("tem %1 dígitos, e as de %2 têm %3 (com os zeros à esquerda)")
            .arg(texto.size())
            .arg(forma.key(), Tamanhos(*forma));
    // A form of its own rule keeps that rule as written (RO's nine digits are no fourteen
    // without their zeros).
    if (texto.size() != forma->curto && !forma->confere(texto))
        return kDigito;
    return {};
}

bool InscricaoEstadualValida(const QString& ie, const QString& uf)
{
    return ConfereInscricaoEstadual(ie, uf).isEmpty();
}

}  // namespace rotinas
