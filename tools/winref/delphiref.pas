{$mode delphi}
{ Writes reference vectors of Delphi-compatible RTL behaviour (Free Pascal 3.2):
  Real48 decoding, fixed and general float formatting, banker's rounding, text-to-float. }
program delphiref;
uses SysUtils;
var
  seed: LongWord = 12345;
function ExtHex(e: Extended): string;
var p: PByte; i: Integer;
begin
  p := @e; Result := '';
  for i := 9 downto 0 do Result := Result + IntToHex(p[i], 2);
end;
function NextRand: LongWord;
begin
  seed := seed * 1103515245 + 12345;
  Result := seed shr 8;
end;
procedure DumpR48(const b: array of Byte);
var r: Real48; i: Integer; e: Extended;
begin
  for i := 0 to 5 do r[i] := b[i];
  e := Real2Double(r);
  Write('R48');
  for i := 0 to 5 do Write(' ', IntToHex(b[i], 2));
  WriteLn(' ', ExtHex(e));
end;
const
  Texts: array[0..17] of string = ('1.5', ' 1.5 ', '1,5', '.5', '0.5', '5', '-2.25', '+3', '1e3', '1.', 'abc', '', '1.5.3', '1 5', '2E-2', '--1', '0x10', '1.5e');
  Fixed: array[0..15] of Extended = (2.25, 2.35, 0.05, 0.15, 1.005, 2.675, -2.25, 0, 12345.675, 0.5, 1.5, 2.5, -0.05, 99.95, 123456789.125, -0.04);
var
  i, d: Integer;
  b: array[0..5] of Byte;
  r: Real48;
  e: Extended;
begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  { byte-pattern classes }
  DumpR48([0, 0, 0, 0, 0, 0]);
  DumpR48([0, $12, $34, $56, $78, $9A]);
  DumpR48([$81, 0, 0, 0, 0, 0]);
  DumpR48([$81, 0, 0, 0, 0, $80]);
  DumpR48([$01, 0, 0, 0, 0, 0]);
  DumpR48([$01, $FF, $FF, $FF, $FF, $7F]);
  DumpR48([$FF, $FF, $FF, $FF, $FF, $7F]);
  DumpR48([$FF, $FF, $FF, $FF, $FF, $FF]);
  DumpR48([$80, 0, 0, 0, 0, 0]);
  DumpR48([$82, 0, 0, 0, 0, $40]);
  DumpR48([$81, $01, 0, 0, 0, 0]);
  for i := 1 to 200 do begin
    b[0] := 100 + NextRand mod 60;
    for d := 1 to 5 do b[d] := NextRand and 255;
    DumpR48(b);
  end;
  for i := Low(Fixed) to High(Fixed) do
    for d := 0 to 3 do
      WriteLn('FIX ', ExtHex(Fixed[i]), ' ', d, ' ', FloatToStrF(Fixed[i], ffFixed, 15, d));
  { formatting of values that are real48 images, as the plant files hold them }
  for i := 1 to 300 do begin
    r[0] := 120 + NextRand mod 20;
    for d := 1 to 5 do r[d] := NextRand and 255;
    e := Real2Double(r);
    for d := 0 to 2 do
      WriteLn('FIX ', ExtHex(e), ' ', d, ' ', FloatToStrF(e, ffFixed, 15, d));
    WriteLn('GEN ', ExtHex(e), ' ', FloatToStr(e));
  end;
  for i := -6 to 6 do
    WriteLn('ROUND ', FloatToStr(i + 0.5), ' ', Round(i + 0.5));
  for i := Low(Texts) to High(Texts) do
    if TryStrToFloat(Texts[i], e) then WriteLn('TOF [', Texts[i], '] ', FloatToStr(e))
    else WriteLn('TOF [', Texts[i], '] fail');
end.
