-- Rows of the demo installation (application schema TLVR). Keys come from getSequence.

insert into ISEC_USERS (USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB, USERADMI)
  values (getSequence('ISEC_USERS'), 'JNOVAK', 'JNOVAK', 'JNOVAK', 'Janez Novak', sysdate, 12, 'D', 1);
insert into ISEC_USERS (USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB, USERADMI)
  values (getSequence('ISEC_USERS'), 'MKOVAC', 'MKOVAC', 'MKOVAC', 'Mojca Kovač', sysdate, 3, 'D', 0);
insert into ISEC_USERS (USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB, USERADMI)
  values (getSequence('ISEC_USERS'), 'PZUPAN', 'PZUPAN', 'PZUPAN', 'Peter Župančič', sysdate, 0, 'N', 0);
-- The installation's owner is an application user at every site: the administrator's logon.
insert into ISEC_USERS (USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB, USERADMI)
  values (getSequence('ISEC_USERS'), 'TLVR', 'TLVR', 'TLVR', 'Skrbnik sistema', sysdate, 0, 'D', 1);

insert into KR031ORG (SIFRA031, CODE_031, DESC_031, STAT_031, DATUMIPL, USER_IPL)
  values (getSequence('KR031ORG'), 'INT', 'Interni oddelek', '1', sysdate, 'TLV');
insert into KR031ORG (SIFRA031, CODE_031, DESC_031, STAT_031, DATUMIPL, USER_IPL)
  values (getSequence('KR031ORG'), 'KIR', 'Kirurški oddelek', '1', sysdate, 'TLV');
insert into KR031ORG (SIFRA031, CODE_031, DESC_031, STAT_031, DATUMIPL, USER_IPL)
  values (getSequence('KR031ORG'), 'LAB', 'Laboratorij za klinično kemijo', '1', sysdate, 'TLV');

insert into KA010RES (SIFRA010, CODE_010, DESC_010, STAT_010, DATUMIPL, USER_IPL)
  values (getSequence('KA010RES'), 'M100', 'Material za odvzem krvi', '1', sysdate, 'TLV');
insert into KA010RES (SIFRA010, CODE_010, DESC_010, STAT_010, DATUMIPL, USER_IPL)
  values (getSequence('KA010RES'), 'M200', 'Testni trakovi za glukozo', '1', sysdate, 'TLV');
insert into PR170DK0 (SIFRA170, CODE_170, DESC_170, STOP_170, DATUMIPL, USER_IPL)
  values (getSequence('PR170DK0'), 'DDV22', 'Splošna stopnja DDV', 22, sysdate, 'TLV');
insert into PR170DK0 (SIFRA170, CODE_170, DESC_170, STOP_170, DATUMIPL, USER_IPL)
  values (getSequence('PR170DK0'), 'DDV95', 'Znižana stopnja DDV', 9.5, sysdate, 'TLV');

-- Parameters of the application.
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'SISTEM', 'LogDirPath', 'Mapa dnevnikov na strežniku', '0000', 'C', 'Pot do mesečnih dnevniških datotek', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, WKSID107, USERDEF1, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 1, 'TLV', 'SISTEM', 'LogDirPath', '0000', null, null, 'C', 'vesklog', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'aiLockingMode', 'Način zaklepanja', '0000', 'C', 'LockingModeOld, LockingModeNew ali LockingModeNone', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, WKSID107, USERDEF1, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 2, 'TLV', 'ZAKLEPANJE', 'aiLockingMode', '0000', null, null, 'C', 'LockingModeNew', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, WKSID107, USERDEF1, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 2, 'TLV', 'ZAKLEPANJE', 'aiLockingMode', '0001', 'POSTAJA1', 'JNOVAK', 'C', 'LockingModeOld', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'LockEnabled', 'Zaklepanje vključeno', '0000', 'C', 'TRUE ali FALSE', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 3, 'TLV', 'ZAKLEPANJE', 'LockEnabled', '0000', 'C', 'TRUE', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'AlarmEnabled', 'Alarmi vključeni', '0000', 'C', 'TRUE ali FALSE', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 4, 'TLV', 'ZAKLEPANJE', 'AlarmEnabled', '0000', 'C', 'FALSE', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'aiLockingDurationTime', 'Trajanje zaklepa v minutah', '0000', 'N', 'Najmanj 10 minut', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 5, 'TLV', 'ZAKLEPANJE', 'aiLockingDurationTime', '0000', 'N', '30', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'aiLockingCleaningPeriod', 'Čiščenje zaklepov (minute)', '0000', 'N', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 6, 'TLV', 'ZAKLEPANJE', 'aiLockingCleaningPeriod', '0000', 'N', '15', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ZAKLEPANJE', 'aiLockingPreserveLocks', 'Ohranjanje zaklepov (minute)', '0000', 'N', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 7, 'TLV', 'ZAKLEPANJE', 'aiLockingPreserveLocks', '0000', 'N', '60', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'REVIZIJA', 'Auditing', 'Revizijska sled sprememb', '0000', 'C', 'TRUE ali FALSE', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 8, 'TLV', 'REVIZIJA', 'Auditing', '0000', 'C', 'FALSE', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'IZPIS', 'GlavaIzpisa', 'Glava izpisov', '0000', 'C', 'Besedilo v glavi vseh izpisov', '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 9, 'TLV', 'IZPIS', 'GlavaIzpisa', '0000', 'C', 'Zdravstveni dom Šentjur', '1', sysdate, 'TLV');
-- The organisation, for the headers of reports.
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ORGANIZACIJA', 'aiOrganization', 'Naziv organizacije', '0000', 'C', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 10, 'TLV', 'ORGANIZACIJA', 'aiOrganization', '0000', 'C', 'Zdravstveni dom Šentjur', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ORGANIZACIJA', 'aiAddress', 'Naslov organizacije', '0000', 'C', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 11, 'TLV', 'ORGANIZACIJA', 'aiAddress', '0000', 'C', 'Mestni trg 10', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ORGANIZACIJA', 'aiCity', 'Kraj organizacije', '0000', 'C', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 12, 'TLV', 'ORGANIZACIJA', 'aiCity', '0000', 'C', '3230 Šentjur', '1', sysdate, 'TLV');
insert into KA007PAR (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, STAT_007, DATUMIPL, USER_IPL)
  values (getSequence('KA007PAR'), 'TLV', 'ORGANIZACIJA', 'aiPhone', 'Telefon organizacije', '0000', 'C', null, '1', sysdate, 'TLV');
insert into PR107PAR (SIFRA107, SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, TIP__X31, VAL1_107, STAT_107, DATUMIPL, USER_IPL)
  values (getSequence('PR107PAR'), 13, 'TLV', 'ORGANIZACIJA', 'aiPhone', '0000', 'C', '03 746 11 00', '1', sysdate, 'TLV');
insert into PR207EXT (SIFRA207, SIFRA107, VAL1_207, STAT_207, DATUMIPL, USER_IPL)
  values (getSequence('PR207EXT'), 10, 'Mestni trg 10, 3230 Šentjur', '1', sysdate, 'TLV');

-- Common code lists.
insert into KA000HED (SIFRA000, DOL__000, DESC_000, TYPE_000, PROD1000, PROD2000, PROD3000, PROD4000, STAT_000, DATUMIPL, USER_IPL)
  values ('Z01', 3, 'Zavarovalnice', 'S', 'ZZZS', null, null, null, '1', sysdate, 'TLV');
insert into KA000HED (SIFRA000, DOL__000, DESC_000, TYPE_000, PROD1000, PROD2000, PROD3000, PROD4000, STAT_000, DATUMIPL, USER_IPL)
  values ('P10', 4, 'Poklici', 'S', null, null, null, null, '1', sysdate, 'TLV');
insert into KA000HED (SIFRA000, DOL__000, DESC_000, TYPE_000, PROD1000, PROD2000, PROD3000, PROD4000, STAT_000, DATUMIPL, USER_IPL)
  values ('G34', 2, 'Države', 'S', 'ISO', null, null, null, '1', sysdate, 'TLV');
insert into KA000HED (SIFRA000, DOL__000, DESC_000, TYPE_000, PROD1000, PROD2000, PROD3000, PROD4000, STAT_000, DATUMIPL, USER_IPL)
  values ('U01', 2, 'Uporabniški šifrant', 'U', null, null, null, null, '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'Z01', '001', 'Zavod za zdravstveno zavarovanje Slovenije', 'Obvezno zavarovanje', '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'Z01', '002', 'Vzajemna zdravstvena zavarovalnica', 'Dopolnilno zavarovanje', '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'P10', '2211', 'Zdravnik splošne medicine', null, '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'P10', '3221', 'Medicinska sestra', null, '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'G34', 'SI', 'Slovenija', 'Republika Slovenija', '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'G34', 'HR', 'Hrvaška', 'Republika Hrvaška', '1', sysdate, 'TLV');
insert into KG000SS0 (ID___000, SIFRA000, KLJUC000, OPIS_000, OPIS1000, STAT_000, DATUMIPL, USER_IPL)
  values (getSequence('KG000SS0'), 'G34', 'CZ', 'Češka', 'Češka republika', '1', sysdate, 'TLV');

-- Print forms.
insert into KA900REP (SIFRA900, DESC_900, LEFT_900, TOP_900, RELX_900, RELY_900, SIFRAX03, CODE_900, CLASS900, NAME_900, ACTIV900, NAME2900, PARAM900, STAT_900)
  values (40, 'Račun za storitve', 10, 10, 0, 0, null, 'RAC', 'TFRRACUN', 'Račun', 'D', 'Račun za samoplačnike', null, '1');
insert into KA900REP (SIFRA900, DESC_900, LEFT_900, TOP_900, RELX_900, RELY_900, SIFRAX03, CODE_900, CLASS900, NAME_900, ACTIV900, NAME2900, PARAM900, STAT_900)
  values (41, 'Napotnica', 5, 5, 0, 0, null, 'NAP', 'TFRNAPOT', 'Napotnica', 'D', 'Napotnica k specialistu', 'KOPIJ=2', '1');
insert into KA901RAT (SIFRA900, SIFRA901, TYPE_901, AXISX901, AXISY901, LENG_901, PICT_901, FONT_901, COND_901, ORDIN901, DEFLT901, INFO901, DESC_901, RATID901, STAT_901)
  values (40, getSequence('KA901RAT'), 'T', 20, 30, 40, null, 'Arial 10', null, 1, null, null, 'Ime in priimek plačnika', 'PLACNIK', '1');
insert into KA901RAT (SIFRA900, SIFRA901, TYPE_901, AXISX901, AXISY901, LENG_901, PICT_901, FONT_901, COND_901, ORDIN901, DEFLT901, INFO901, DESC_901, RATID901, STAT_901)
  values (40, getSequence('KA901RAT'), 'N', 120, 30, 12, '999,990.00', 'Arial 10', null, 2, '0', null, 'Znesek za plačilo', 'ZNESEK', '1');
insert into KA901RAT (SIFRA900, SIFRA901, TYPE_901, AXISX901, AXISY901, LENG_901, PICT_901, FONT_901, COND_901, ORDIN901, DEFLT901, INFO901, DESC_901, RATID901, STAT_901)
  values (41, getSequence('KA901RAT'), 'T', 20, 50, 60, null, 'Arial 9', null, 1, null, 'Napotni zdravnik', 'Zdravnik', 'ZDRAVNIK', '1');
insert into KA902RPR (SIFRA900, SIFRA902, DESC_902, INIT_902, LEFT_902, TOP__902, RELX_902, RELY_902, STAT_902, DATUMIPL, USER_IPL)
  values (40, 1, 'Logotip', 'logo.bmp', 5, 5, 30, 20, '1', sysdate, 'TLV');
insert into KA902RPR (SIFRA900, SIFRA902, DESC_902, INIT_902, LEFT_902, TOP__902, RELX_902, RELY_902, STAT_902, DATUMIPL, USER_IPL)
  values (41, 2, 'Črta pod glavo', 'LINE', 5, 25, 190, 0, '1', sysdate, 'TLV');

-- Health-care units, analyses and their XML texts.
insert into KA055HC0 (SIFRA055, CODE_055, KONC_055, STRU_055, SIFRA000, TYPE_055, VALID055, DESC_055, STAT_055, INFO_055, CRIT_055, COTX_055, COTXD055, COTXL055, DATUMIPL, USER_IPL)
  values (getSequence('KA055HC0'), 'HB', 'D', 'N', 'LAB', 'LAB', 'D', 'Hemoglobin', '1', 'g/L', null, null, null, 0, sysdate, 'TLV');
insert into KA055HC0 (SIFRA055, CODE_055, KONC_055, STRU_055, SIFRA000, TYPE_055, VALID055, DESC_055, STAT_055, INFO_055, CRIT_055, COTX_055, COTXD055, COTXL055, DATUMIPL, USER_IPL)
  values (getSequence('KA055HC0'), 'GLU', 'D', 'N', 'LAB', 'LAB', 'D', 'Glukoza v krvi', '1', 'mmol/L', null, null, null, 0, sysdate, 'TLV');
insert into KA055HC0 (SIFRA055, CODE_055, KONC_055, STRU_055, SIFRA000, TYPE_055, VALID055, DESC_055, STAT_055, INFO_055, CRIT_055, COTX_055, COTXD055, COTXL055, DATUMIPL, USER_IPL)
  values (getSequence('KA055HC0'), 'KKS', 'N', 'D', 'LAB', 'LAB', 'D', 'Krvna slika (sestavljena)', '1', null, null, null, null, 0, sysdate, 'TLV');
insert into KA055HC0 (SIFRA055, CODE_055, KONC_055, STRU_055, SIFRA000, TYPE_055, VALID055, DESC_055, STAT_055, INFO_055, CRIT_055, COTX_055, COTXD055, COTXL055, DATUMIPL, USER_IPL)
  values (getSequence('KA055HC0'), 'TT', 'D', 'N', 'MER', 'MER', 'D', 'Telesna teža', '1', 'kg', null, null, null, 0, sysdate, 'TLV');
insert into I_XML_X03 (SIFRAX03, TYPE_X03, XML__003, STAT_X03, DATUMIPL, USER_IPL)
  values (getSequence('I_XML_X03'), 'ANA', '<analiza koda="POR"><polje hc="HB"/><polje hc="GLU"/></analiza>', '1', sysdate, 'TLV');
insert into PR908CXR (SIFRA908, SIFRD908, SIFRA055, SIFRAX03, DESC_908, TYPE_908, FILTR908, DATE_908, STAT_908, DATUMIPL, USER_IPL, CODE_908)
  values (getSequence('PR908CXR'), null, 1, 1, 'Porodniški pregled', 'A', null, to_date('01.01.2024', 'DD.MM.YYYY'), '1', sysdate, 'TLV', 'POR');
insert into I_XML_X03 (SIFRAX03, TYPE_X03, XML__003, STAT_X03, DATUMIPL, USER_IPL)
  values (getSequence('I_XML_X03'), 'ANA', '<analiza koda="BOD"><polje hc="TT"/></analiza>', '1', sysdate, 'TLV');
insert into PR908CXR (SIFRA908, SIFRD908, SIFRA055, SIFRAX03, DESC_908, TYPE_908, FILTR908, DATE_908, STAT_908, DATUMIPL, USER_IPL, CODE_908)
  values (getSequence('PR908CXR'), null, 4, 2, 'Indeks telesne mase', 'A', null, to_date('15.03.2024', 'DD.MM.YYYY'), '1', sysdate, 'TLV', 'BOD');

-- Services, pallets.
insert into KA011NHC (SIFRA011, CODE_011, TYPE_011, OPIS_011, KOL__011, SIFRA170, DATOD011, DATDO011, SIFRA010, STAT_011, DATUMIPL, USER_IPL)
  values (getSequence('KA011NHC'), 'E0001', 'S', 'Pregled pri zdravniku splošne medicine', 1, 1, to_date('01.01.2020', 'DD.MM.YYYY'), null, null, '1', sysdate, 'TLV');
insert into KA011NHC (SIFRA011, CODE_011, TYPE_011, OPIS_011, KOL__011, SIFRA170, DATOD011, DATDO011, SIFRA010, STAT_011, DATUMIPL, USER_IPL)
  values (getSequence('KA011NHC'), 'L0010', 'L', 'Določitev glukoze v krvi', 1, 1, to_date('01.01.2020', 'DD.MM.YYYY'), null, 2, '1', sysdate, 'TLV');
insert into KA011NHC (SIFRA011, CODE_011, TYPE_011, OPIS_011, KOL__011, SIFRA170, DATOD011, DATDO011, SIFRA010, STAT_011, DATUMIPL, USER_IPL)
  values (getSequence('KA011NHC'), 'L0020', 'L', 'Hemogram z diferencialno krvno sliko', 1, 2, to_date('01.01.2020', 'DD.MM.YYYY'), null, 1, '1', sysdate, 'TLV');
insert into KA116PAL (SIFRA116, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031, DATUMIPL, USER_IPL)
  values (getSequence('KA116PAL'), 'PAL01', 'Preventivni pregled odraslih', 'D', '1', 1, sysdate, 'TLV');
insert into KA116PAL (SIFRA116, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031, DATUMIPL, USER_IPL)
  values (getSequence('KA116PAL'), 'PAL02', 'Laboratorijske preiskave ob sprejemu', 'D', '1', 3, sysdate, 'TLV');
insert into PO116NHC (IDPO_116, SIFRA116, SIFRA011) values (getSequence('PO116NHC'), 1, 1);
insert into PO116NHC (IDPO_116, SIFRA116, SIFRA011) values (getSequence('PO116NHC'), 1, 2);
insert into PO116NHC (IDPO_116, SIFRA116, SIFRA011) values (getSequence('PO116NHC'), 2, 3);

-- Groups and activities.
insert into KA061GRP (SIFRA061, CODE_061, DESC_061, LEVEL231, EMPTY061, TYPE_061, STAT_061, SIFRA038, DATUMIPL, USER_IPL)
  values (getSequence('KA061GRP'), 'K12', 'Kardiološki pregledi', '1', 'N', 'A', '1', null, sysdate, 'TLV');
insert into KA061GRP (SIFRA061, CODE_061, DESC_061, LEVEL231, EMPTY061, TYPE_061, STAT_061, SIFRA038, DATUMIPL, USER_IPL)
  values (getSequence('KA061GRP'), 'L01', 'Osnovne laboratorijske preiskave', '1', 'N', 'L', '1', null, sysdate, 'TLV');
insert into KA060AK0 (SIFRA060, CODE_060, SIFRA031, SIFR1061, TIP__060, OPIS_060, TRAJ_060, STAT_060, INFO_060, DATUMIPL, USER_IPL)
  values (getSequence('KA060AK0'), 'A100', 1, 'K12', 'P', 'Pregled srca in ožilja', 30, '1', null, sysdate, 'TLV');
insert into KA060AK0 (SIFRA060, CODE_060, SIFRA031, SIFR1061, TIP__060, OPIS_060, TRAJ_060, STAT_060, INFO_060, DATUMIPL, USER_IPL)
  values (getSequence('KA060AK0'), 'A200', 1, 'K12', 'P', 'Snemanje EKG', 15, '1', 'Mirovanje pred snemanjem', sysdate, 'TLV');
insert into KA060AK0 (SIFRA060, CODE_060, SIFRA031, SIFR1061, TIP__060, OPIS_060, TRAJ_060, STAT_060, INFO_060, DATUMIPL, USER_IPL)
  values (getSequence('KA060AK0'), 'A300', 3, 'L01', 'L', 'Odvzem venske krvi', 5, '1', 'Na tešče', sysdate, 'TLV');
insert into PO061GRP (IDPO_061, SIFRA061, SIFRA060, DATUMIPL, USER_IPL) values (getSequence('PO061GRP'), 1, 1, sysdate, 'TLV');
insert into PO061GRP (IDPO_061, SIFRA061, SIFRA060, DATUMIPL, USER_IPL) values (getSequence('PO061GRP'), 1, 2, sysdate, 'TLV');
insert into PO061GRP (IDPO_061, SIFRA061, SIFRA060, DATUMIPL, USER_IPL) values (getSequence('PO061GRP'), 2, 3, sysdate, 'TLV');
insert into PO061SPG (IDPO_061, SIFRA061, SIFRA031, ORDR_061, PERF_061, LABG_061, DATUMIPL, USER_IPL)
  values (getSequence('PO061SPG'), 1, 1, 'D', 'D', 'N', sysdate, 'TLV');
insert into PO061SPG (IDPO_061, SIFRA061, SIFRA031, ORDR_061, PERF_061, LABG_061, DATUMIPL, USER_IPL)
  values (getSequence('PO061SPG'), 2, 3, 'D', 'D', 'D', sysdate, 'TLV');
insert into PO065HC0 (IDPO_065, SIFRA061, SIFRA055, ORDIN065, CARD_065, DATUMIPL, USER_IPL) values (getSequence('PO065HC0'), 2, 1, '1', '1', sysdate, 'TLV');
insert into PO065HC0 (IDPO_065, SIFRA061, SIFRA055, ORDIN065, CARD_065, DATUMIPL, USER_IPL) values (getSequence('PO065HC0'), 2, 2, '2', '1', sysdate, 'TLV');
insert into PO055SHC (IDPO_055, SIFRA055, SIFNA055, ORDIN055, CARD_055, DATUMIPL, USER_IPL) values (getSequence('PO055SHC'), 1, 3, '1', '1', sysdate, 'TLV');
insert into KA062NHC (SIFRA062, SIFRA060, SIFRA011, KOL1_062, STAT_062, OBV__110, DAY__231, TYPE_231, TYPES231, DATUMIPL, USER_IPL)
  values (getSequence('KA062NHC'), 1, 1, 1, '1', 'D', null, null, null, sysdate, 'TLV');
insert into KA062NHC (SIFRA062, SIFRA060, SIFRA011, KOL1_062, STAT_062, OBV__110, DAY__231, TYPE_231, TYPES231, DATUMIPL, USER_IPL)
  values (getSequence('KA062NHC'), 3, 2, 1, '1', 'D', null, null, null, sysdate, 'TLV');
insert into KA055LAB (SIFRA055, IZVID055, REF__055, REFMI055, REFMA055, VRED_055, STDEC055, RESUL055, DATUMIPL, USER_IPL)
  values (1, 'HB', '120 - 160', 120, 160, null, 0, 'g/L', sysdate, 'TLV');
insert into KA055LAB (SIFRA055, IZVID055, REF__055, REFMI055, REFMA055, VRED_055, STDEC055, RESUL055, DATUMIPL, USER_IPL)
  values (2, 'GLU', '3,6 - 6,1', 3.6, 6.1, null, 1, 'mmol/L', sysdate, 'TLV');
insert into KA062NHH (SIFRA062, SIFRA055, SIFRA011, KOL1_062, STAT_062, DATUMIPL, USER_IPL)
  values (getSequence('KA062NHH'), 2, 2, 1, '1', sysdate, 'TLV');

-- Groups 023.
insert into KA023GRP (SIFRA023, CODE_023, DESC_023, TYPE_023, STAT_023, USER_CRE, USER_IPL, DATUMIPL, DATUMCRE)
  values (getSequence('KA023GRP'), 'G023A', 'Preiskave sladkorne bolezni', 'L', '1', 'TLV', 'TLV', sysdate, sysdate);
insert into KA023GRP (SIFRA023, CODE_023, DESC_023, TYPE_023, STAT_023, USER_CRE, USER_IPL, DATUMIPL, DATUMCRE)
  values (getSequence('KA023GRP'), 'G023B', 'Meritve ob sistematskem pregledu', 'M', '1', 'TLV', 'TLV', sysdate, sysdate);
insert into PO011HC0 (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, STAT_011, USER_IPL, USER_CRE, DATUMIPL, DATUMCRE)
  values (getSequence('PO011HC0'), 1, 2, 1, 1, 'Na tešče', '1', 'TLV', 'TLV', sysdate, sysdate);
insert into PO011HC0 (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, STAT_011, USER_IPL, USER_CRE, DATUMIPL, DATUMCRE)
  values (getSequence('PO011HC0'), 2, 4, 1, 1, null, '1', 'TLV', 'TLV', sysdate, sysdate);
insert into PO023GRP (IDPO_023, SIFRA023, SIFRA011, STAT_023, USER_CRE, USER_IPL, DATUMIPL, DATUMCRE)
  values (getSequence('PO023GRP'), 1, 2, '1', 'TLV', 'TLV', sysdate, sysdate);

-- Logins of application users.
insert into VESK_LOG (LOG_COUNTER, LOG_IPLUSER, LOG_OSUSER, LOG_STATION, LOG_MODULE, LOG_VERSION, LOG_CONN, LOG_DATEFROM, LOG_DATETO, LOG_LOGINFROM, LOG_TERMINATE, LOG_TIME, LOG_BLOCK_GETS, LOG_BLOCK_CHANGES, LOG_CONSISTENT_GETS, LOG_CONSISTENT_CHANGES, LOG_PHYSICAL_READS)
  values (getSequence('VESK_LOG'), 'JNOVAK', 'janez', 'AMBULANTA1', 'Ambulanta', '7.0.1', 21, sysdate - 1, sysdate - 1 + 2/24, to_char(sysdate - 1, 'DD.MM.YYYY HH24:MI:SS'), 'O', 7200, 1200, 40, 5300, 12, 300);
insert into VESK_LOG (LOG_COUNTER, LOG_IPLUSER, LOG_OSUSER, LOG_STATION, LOG_MODULE, LOG_VERSION, LOG_CONN, LOG_DATEFROM, LOG_DATETO, LOG_LOGINFROM, LOG_TERMINATE, LOG_TIME, LOG_BLOCK_GETS, LOG_BLOCK_CHANGES, LOG_CONSISTENT_GETS, LOG_CONSISTENT_CHANGES, LOG_PHYSICAL_READS)
  values (getSequence('VESK_LOG'), 'MKOVAC', 'mojca', 'SPREJEM', 'Sprejem', '7.0.1', 22, sysdate - 1/24, null, to_char(sysdate - 1/24, 'DD.MM.YYYY HH24:MI:SS'), 'P', 0, 0, 0, 0, 0, 0);
insert into VESK_LOG (LOG_COUNTER, LOG_IPLUSER, LOG_OSUSER, LOG_STATION, LOG_MODULE, LOG_VERSION, LOG_CONN, LOG_DATEFROM, LOG_DATETO, LOG_LOGINFROM, LOG_TERMINATE, LOG_TIME, LOG_BLOCK_GETS, LOG_BLOCK_CHANGES, LOG_CONSISTENT_GETS, LOG_CONSISTENT_CHANGES, LOG_PHYSICAL_READS)
  values (getSequence('VESK_LOG'), 'PZUPAN', 'peter', 'AMBULANTA2', 'Ambulanta', '7.0.0', 23, sysdate - 400, sysdate - 400 + 1/24, to_char(sysdate - 400, 'DD.MM.YYYY HH24:MI:SS'), 'K', 3600, 800, 10, 2000, 1, 90);

insert into JOB_START_LOG (LOG_ID, JOB_NAME, JOB_DATE, JOB_ACTION, ACTOR_NAME, JOB_INFO)
  values (getSequence('JOB_START_LOG'), 'LOCK_JOB', sysdate - 7, 'START', 'Janez Novak', 'Zagon po nadgradnji strežnika');
