#!/usr/bin/env python3
"""The projection texts a drag of (60, -20) pixels and the arrow keys Right then
Up give from the default projection, worked out in exact rationals and 60-digit
decimals from the rotation's formulas (each turned value rounded to double, the
field's 40 bits, the shortest text that reads back): the expected texts of
tests/gui/ViewTest.cpp.
"""
from fractions import Fraction as F
from decimal import Decimal, getcontext
getcontext().prec = 60
def pi():
    # Machin
    getcontext().prec += 10
    def arctan(x):
        x = Decimal(x); s = Decimal(0); t = x; n = 1; x2 = x*x; k=0
        while True:
            term = t / n
            if term == 0 or abs(term) < Decimal(10) ** -(getcontext().prec+2): break
            s += term if k % 2 == 0 else -term
            t *= x2; n += 2; k += 1
        return s
    p = 4*(4*arctan(Decimal(1)/5) - arctan(Decimal(1)/239))
    getcontext().prec -= 10
    return +p
PI = pi()
def cos_sin(a):
    a = Decimal(a); c = Decimal(0); s = Decimal(0); t = Decimal(1); n = 0
    while n < 80:
        if n % 4 == 0: c += t
        elif n % 4 == 1: s += t
        elif n % 4 == 2: c -= t
        else: s -= t
        n += 1; t = t * a / n
    return c, s
def round_bits(x, bits):
    x = F(x)
    if x == 0: return x
    sign = -1 if x < 0 else 1; x = abs(x)
    e = 0
    while x >= 2: x /= 2; e += 1
    while x < 1: x *= 2; e -= 1
    scaled = x * 2**(bits-1)
    q = int(scaled); r = scaled - q
    if r > F(1,2) or (r == F(1,2) and q % 2): q += 1
    return sign * F(q, 2**(bits-1)) * F(2)**e
def stored(x):  # double, then the field's 40 bits
    return round_bits(round_bits(x, 53), 40)
def shortest(v):
    for digits in range(1, 18):
        s = '{:.{p}e}'.format(Decimal(v.numerator)/Decimal(v.denominator), p=digits-1)
        mant, exp = s.split('e'); exp = int(exp)
        val = F(Decimal(s))
        if round_bits(round_bits(val, 64), 40) == v:
            # plain text
            plain = format(Decimal(s), 'f')
            if '.' in plain: plain = plain.rstrip('0').rstrip('.')
            return plain, s
    return None
m06 = F(Decimal('-0.600000000000363797880709171295166015625'))
P = dict(I1=m06, I2=m06, J1=F(1), J2=F(0), K1=F(0), K2=F(1))
def turned(p, theta, phi):
    ct, st = cos_sin(theta); cp, sp = cos_sin(phi)
    ct, st, cp, sp = map(lambda d: F(d), (ct, st, cp, sp))
    q = dict(p)
    q['I1'] = round_bits(ct*p['I1'] + st*p['J1'], 53)
    q['I2'] = round_bits(ct*p['I2'] + st*p['J2'], 53)
    j1 = round_bits(-st*p['I1'] + ct*p['J1'], 53)
    j2 = round_bits(-st*p['I2'] + ct*p['J2'], 53)
    q['J1'] = round_bits(cp*j1 + sp*p['K1'], 53); q['J2'] = round_bits(cp*j2 + sp*p['K2'], 53)
    q['K1'] = round_bits(-sp*j1 + cp*p['K1'], 53); q['K2'] = round_bits(-sp*j2 + cp*p['K2'], 53)
    return q
order = ['I1','I2','J1','J2','K1','K2']
drag = turned(P, PI*60/600, PI*-20/600)
print('drag', [shortest(round_bits(drag[k], 40))[0] for k in order])
once = turned(P, PI/36, 0)
once40 = {k: round_bits(once[k], 40) for k in order}
# the fields are set to texts, read back: the stored values
once_read = {k: round_bits(round_bits(F(Decimal(shortest(once40[k])[1])),64),40) for k in order}
twice = turned(once_read, 0, -PI/36)
print('arrows', [shortest(round_bits(twice[k], 40))[0] for k in order])
