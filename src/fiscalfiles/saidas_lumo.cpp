#include "fiscalfiles/saidas_lumo.h"

#include "fiscalfiles/cat52.h"
#include "fiscalfiles/efd_registro.h"
#include "fiscalfiles/periodo_digitado.h"
#include "invoice/impostos_item.h"
#include "nfe/estado_nfe.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "shell/rotinas.h"

#include <memory>

namespace lumo {

namespace {

QString Col(db::Recordset& rs, const char* coluna, int largura)
{
    return Fixo(rs[coluna].toString(), largura);
}

QString Zeros(int n)
{
    return QString(n, u'0');
}

QString Espacos(int n)
{
    return QString(n, u' ');
}

QString Data(const QVariant& valor)
{
    return cat52::DataTexto(valor).left(10);
}

QString Valor(db::Recordset& rs, const char* coluna, const char* mascara)
{
    return efd::Valor(rs[coluna].value(), QString::fromLatin1(mascara));
}

// Characters 1 to 5, "-", 6 to 8 of the postal code's digits: stored as eight digits it gets
// its hyphen after the fifth, and stored with its mask it does not get a second one.
QString Cep(const QString& cep)
{
    const QString d = efd::Digitos(cep);
    return Fixo(d.left(5) + u'-' + d.mid(5, 3), 9);
}

}  // namespace

QString Fixo(const QString& texto, int largura)
{
    return texto.left(largura).leftJustified(largura, u' ');
}

QString Peso(const QString& texto)
{
    const int n = int(texto.size());
    const QChar separador = n >= 4 ? texto[n - 4] : QChar();
    if (separador == u',' || separador == u'.') {
        const QString inteiro = texto.left(n - 4);
        const QString parte = inteiro.isEmpty() ? QStringLiteral("0") : inteiro;
        if (vb::IsNumeric(parte))
            return vb::Format(parte, QStringLiteral("00000000000000")) + u',' + texto.right(3);
    }
    // A weight not stored in its usual form is written from the number it holds (none: zero).
    const double v = vb::IsNumeric(texto) ? vb::CDbl(texto) : 0.0;
    return efd::Valor(v, QStringLiteral("00000000000000.000"));
}

std::optional<Emitente> LeEmitente(db::Database& dados)
{
    auto rs = dados.OpenRecordset(QStringLiteral("select * from empresa"));
    if (rs.Eof())
        return std::nullopt;
    Emitente e;
    e.regime = rotinas::SimplesNacional(rs["Crt"].toString()) ? QStringLiteral("1") : QStringLiteral("0");
    e.cnpj = rotinas::ValidarCpfCnpj(rs["cpf"].toString()).formatado;
    e.nome = Col(rs, "nmemp", 40);
    e.rg = Col(rs, "RG", 20);
    e.codigo = Fixo(rs["CDpais"].toString() + rs["cdUF"].toString() + rs["CDcid"].toString(), 9);
    e.inscmun = Col(rs, "inscmun", 11);
    return e;
}

std::optional<Recusa> ConfereDataBase(const QString& digitado)
{
    if (periodo::MesAno(digitado))
        return std::nullopt;
    const QString pede = QStringLiteral("\r\nInforme em \"Data Base\" o mês e o ano: MMAAAA ou MM/AAAA.");
    QString digitos = digitado.trimmed();
    if (digitos.size() > 2 && digitos[2] == u'/')
        digitos.remove(2, 1);
    if (!rotinas::SoDigitos(digitos))
        return Recusa{QStringLiteral("Erro! Data base inválida!") + pede, dlg::vbCritical};
    if (digitos.size() != 6)
        return Recusa{QStringLiteral("Erro! Data base incorreta!") + pede, dlg::vbExclamation};
    const int mes = digitos.left(2).toInt();
    if (mes >= 1 && mes <= 12 && !AnoAceito(digitos.mid(2).toInt()))
        return Recusa{QStringLiteral("Erro! Data base incorreta! O ano de \"Data Base\" vai de %1 a %2.")
                          .arg(kAnoMinimoPeriodo)
                          .arg(clk::Date().year() + 1),
                      dlg::vbExclamation};
    return Recusa{QStringLiteral("Erro! Data base incorreta! O mês de \"Data Base\" vai de 01 a 12."),
                  dlg::vbExclamation};
}

QString NomeArquivo(const QString& mmaaaa)
{
    return QStringLiteral("SAIDAS_") + mmaaaa + QStringLiteral(".txt");
}

QString RegistroNota(const Emitente& e, db::Recordset& nota, int itens, const Parcelas& p)
{
    const QString zero17 = QStringLiteral("00000000000000,00");
    const QString cpf = Col(nota, "cpf", 18), nome = Col(nota, "nmcli", 40), rg = Col(nota, "RG", 20);
    const QString codigo =
        Fixo(nota["CDpais"].toString() + nota["cdUF"].toString() + nota["CDCIDADE"].toString(), 9);
    const QString pagamento = p.aPrazo ? QStringLiteral("1") : QStringLiteral("0");
    const QString chave = nota["Chave"].toString();

    QString l;
    l.reserve(1130);
    l += e.cnpj;                                                                     // 1
    l += QStringLiteral("S") + QStringLiteral("NF   ") + Col(nota, "serie", 3);      // 2-4
    l += Espacos(2) + Zeros(12) + Fixo(Data(nota["dte"].value()), 10);               // 5-7
    l += Col(nota, "uf", 2) + cpf + nome + rg + codigo;                              // 8-12
    l += Fixo(Valor(nota, "vrnf", "000000000.00"), 12) + pagamento;                  // 13-14
    l += Zeros(6) + zero17 + zero17 + zero17 + zero17 + Zeros(15) + Zeros(6);        // 15-21
    l += Espacos(5) + Espacos(3) + Espacos(2) + QStringLiteral("00") + Espacos(9);   // 22-26
    l += Zeros(6) + zero17 + QStringLiteral("0");                                    // 27-29
    l += Valor(nota, "VRFRETE", "000000000000000.00") + Valor(nota, "VRSEG", "000000000000000.00") +
         Valor(nota, "VRDESC", "000000000000000.00");                                // 30-32
    l += e.cnpj + e.nome + e.rg + e.codigo;                                          // 33-36
    l += cpf + nome + rg + codigo;                                                   // 37-40
    l += Col(nota, "cpftra", 18) + Col(nota, "nmtra", 40) + Col(nota, "rgtra", 20) + Espacos(9);  // 41-44
    l += Col(nota, "especie", 10) + QStringLiteral("1");                             // 45-46
    l += Col(nota, "placa", 7) + Col(nota, "ufplaca", 2) + Col(nota, "placareb", 7) + Col(nota, "ufreb", 2);  // 47-50
    l += Espacos(7) + Espacos(2);                                                    // 51-52
    l += Peso(nota["pb"].toString()) + Peso(nota["pl"].toString());                  // 53-54
    l += Espacos(10) + Zeros(11) + Espacos(10) + Zeros(16) + QStringLiteral("00");   // 55-59
    l += Espacos(10) + QStringLiteral("0") + Espacos(89) + QStringLiteral("0");      // 60-63
    l += vb::Format(itens, QStringLiteral("000")) + Espacos(20);                     // 64-65
    l += Col(nota, "rua", 40) + Col(nota, "NRCLI", 5) + Cep(nota["cep"].toString()); // 66-68
    l += Col(nota, "bairro", 30) + Col(nota, "uf", 2) + e.inscmun;                   // 69-71
    l += Fixo(chave.right(10), 10) + (p.aPrazo ? QStringLiteral("0") : QStringLiteral("1"));  // 72-73
    l += Espacos(20) + Fixo(p.nfnr, 12) + Espacos(3);                                // 74-76
    l += vb::Format(p.quantidade, QStringLiteral("000")) + QStringLiteral("00");     // 77-78
    l += Espacos(7) + QStringLiteral("0") + QStringLiteral("00");                    // 79-81
    l += Espacos(10) + Espacos(18) + Espacos(9) + e.regime;                          // 82-85
    const QString pis = Valor(nota, "vpis", "0000000000.00");
    const QString cofins = Valor(nota, "vcofins", "0000000000.00");
    l += QStringLiteral("06") + pis + QStringLiteral("00,0000") + pis;               // 86-89
    l += QStringLiteral("06") + cofins + QStringLiteral("00,0000") + cofins;         // 90-93
    return l;
}

QString RegistroItem(int sequencia, db::Recordset& item)
{
    const QString st = item["st"].toString();
    const QString cfop = item["cfop"].toString();
    const QString zeros13 = QStringLiteral("0000000000.00");

    QString l = Espacos(4);
    l.reserve(700);
    l += vb::Format(sequencia, QStringLiteral("000"));                                 // 1
    l += Col(item, "cdbarra", 14) + Col(item, "ncm", 8) + Col(item, "dspro", 53);       // 2-4
    // The IPI rate only where the item's operation charged it: a rate beside no IPI is none.
    const bool ipiCobrado = saida::IpiCobrado(item["calcipi"].toString()) || item["vripi"].toDouble() != 0;
    l += Col(item, "un", 3) + (ipiCobrado ? Valor(item, "ipi", "000.00") : efd::Valor(0.0, QStringLiteral("000.00"))) +
         Valor(item, "Icms", "000.00");  // 5-7
    l += Espacos(45) + Col(item, "un", 3);                                             // 8-9
    l += QStringLiteral("00000000000.000") + QStringLiteral("00000");                  // 10-11
    l += Valor(item, "qtde", "00000000000000.000") + Valor(item, "vru", "0000000000000.000000") +
         Valor(item, "vrt", "000000000000000.00");                                     // 12-14
    l += item["origem"].toString() + st;                                               // 15-16, as stored
    l += Fixo(item["movest"].toString().left(1), 1) + Valor(item, "VRDESC", "000000000000000.00");  // 17-18
    l += Fixo(cfop.left(1), 1) + u'.' + Fixo(cfop.mid(1, 3), 3) + u' ';                // 19-22
    l += Espacos(45) + Zeros(6);                                                       // 23-24
    l += (st == u"40" || st == u"41") ? QStringLiteral("2") : QStringLiteral("1");     // 25
    l += Valor(item, "bcicms", "000000000000000.00") + Valor(item, "vricms", "000000000000000.00") +
         Valor(item, "bcicmsst", "000000000000000.00") + Valor(item, "vricmsst", "000000000000000.00");  // 26-29
    l += zeros13 + zeros13 + zeros13 + zeros13 + zeros13 + QStringLiteral("5");        // 30-35
    l += Valor(item, "vrt", "000000000000000.00") + Valor(item, "vripi", "000000000000000.00");  // 36-37
    if (l.size() < 569)
        l += Espacos(569 - int(l.size()));
    l += Valor(item, "VROUT", "000000000000000.00") + QStringLiteral("00");           // 38-39
    const QString tributo = QStringLiteral("06") + QStringLiteral("000000000.00") + QStringLiteral("00.0000") +
                            QStringLiteral("00000000.000") + QStringLiteral("00.0000") +
                            QStringLiteral("000000000.00");
    l += tributo + tributo;                                                            // 40-51
    return l;
}

QString RegistroParcela(db::Recordset& fatura)
{
    return Espacos(2) + QStringLiteral("PAR") + Data(fatura["dtv"].value()) +
           Valor(fatura, "valor", "0000000000000.00");
}

Resultado Gera(db::Database& dados, const Emitente& e, const QString& mmaaaa, const QString& caminho,
               const Progresso& progresso)
{
    Resultado r;
    auto w = std::make_unique<text::TextWriter>();
    if (!w->open(caminho, text::OpenMode::Output, true)) {
        r.erro = w->errorText();
        return r;
    }
    try {
        // An outcome the monitor filed after its wait is declared as recorded.
        nfe::estado::RegistraDesfechosPendentes(dados.shared_from_this());
        w->Print(QString::fromLatin1(kCabecalho));
        // A month box that names no month (13, or signs and points that pass as a number)
        // selects nothing.
        const QString mes = mmaaaa.left(2), ano = mmaaaa.mid(2, 4);
        const int m = rotinas::SoDigitos(mes, 2) ? mes.toInt() : 0;
        const int a = rotinas::SoDigitos(ano, 4) ? ano.toInt() : 0;
        if (m >= 1 && m <= 12 && a >= 1) {
            const QDate inicio(a, m, 1);
            auto notas = dados.OpenRecordset(QStringLiteral("select * from nf_dados where dte >= ? and dte < ? and "
                                                            "ok = ? order by dte, nfnr, serie"),
                                             {db::DateIso(inicio), db::DateIso(inicio.addMonths(1)), "S"});
            const int total = notas.RecordCount();
            for (; !notas.Eof(); notas.MoveNext()) {
                const QVariantList chave = {notas["serie"].value(), notas["nfnr"].value()};
                auto faturas = dados.OpenRecordset(
                    QStringLiteral("select * from faturas where serie = ? and nfnr = ? order by dtv"), chave);
                Parcelas p;
                for (; !faturas.Eof(); faturas.MoveNext()) {
                    ++p.quantidade;
                    p.ultimoVencimento = Data(faturas["dtv"].value());
                    p.nfnr = faturas["nfnr"].toString();
                }
                if (p.quantidade > 0) {
                    const QDate vence = QDate::fromString(p.ultimoVencimento, QStringLiteral("dd/MM/yyyy"));
                    const QDate emissao =
                        QDate::fromString(Data(notas["dte"].value()), QStringLiteral("dd/MM/yyyy"));
                    p.aPrazo = vence.isValid() && vence != emissao;
                }
                auto itens = dados.OpenRecordset(
                    QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ?"), chave);
                w->Print(RegistroNota(e, notas, itens.RecordCount(), p));
                int seq = 0;
                for (; !itens.Eof(); itens.MoveNext())
                    w->Print(RegistroItem(++seq, itens));
                if (p.aPrazo)
                    for (faturas.MoveFirst(); !faturas.Eof(); faturas.MoveNext())
                        w->Print(RegistroParcela(faturas));
                ++r.notas;
                if (progresso)
                    progresso(r.notas, total);
            }
        }
    } catch (const std::exception& ex) {
        r.erro = QString::fromUtf8(ex.what());
        return r;
    }
    r.completo = w->Close();
    if (!r.completo)
        r.erro = w->errorText();
    return r;
}

}  // namespace lumo
