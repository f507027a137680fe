// The EFD ICMS/IPI guide's rules of the IPI ledger (E500 to E531), of the ST ledgers each state of
// 0015 obliges (E200), of the models the ledgers' adjustments name (E113, E240, E531, 1700) and of
// block 1's registers, read line by line beside LinhasIcmsIpi's rules (the reworked file's one
// check runs both; each rule is a line of regras_efd_icms_ipi_lista.md).
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace verificaefd {

// The start and end of a register that covers part of 0000's period, and its line.
struct Periodo {
    QDate ini, fim;
    int linha = 0;
};

// Whether a code is a model of the guide's table 4.1.1 (data/modelos-documentos.tsv): "55" and
// "2D" are, "56" and "" are not.
bool ModeloDaTabela(const QString& codigo);

// The nature of a code of the IPI ledger's adjustments, table 4.5.4 (data/ajustes-apuracao-ipi.tsv):
// "C" (credit) for "001", "D" (debit) for "199", empty for a code out of the table ("100", "").
QString NaturezaDoAjusteIpi(const QString& codigo);

// The rules the lines of one file go through, in the file's order; the faults as the check names
// them ("linha 12 E520: ..."), a register that its later lines settle (E500's ledger, 1200's
// credit, 1300's fuel) named by its own line when the line that closes it is read, or by termina().
class ApuracaoIpiEBloco1 {
public:
    ApuracaoIpiEBloco1();
    ~ApuracaoIpiEBloco1();
    ApuracaoIpiEBloco1(const ApuracaoIpiEBloco1&) = delete;
    ApuracaoIpiEBloco1& operator=(const ApuracaoIpiEBloco1&) = delete;

    QStringList linha(QByteArrayView l, int numero);
    QStringList termina();

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

// The reading of the guide's fields verificador_efd.cpp keeps, shared with these rules.
namespace guia {
// Field i after REG, as text; a date (ddmmaaaa) of it, invalid when it is none.
QString Texto(QByteArrayView linha, int i);
QDate Dia(QByteArrayView linha, int i);
// An amount (digits, a decimal comma, two decimals at most, no sign) in cents; nullopt otherwise.
std::optional<qint64> Centavos(QByteArrayView v);
// Cents as the guide writes them ("12,50").
QString Reais(qint64 centavos);
// Periods that together are 0000's, none overlapping another, none leaving a day out: the faults.
QStringList CobrePeriodo(std::vector<Periodo> ps, const QDate& ini, const QDate& fim, const QString& reg,
                         const QString& guia);
}  // namespace guia

}  // namespace verificaefd
