// The contenders and the rounds of the peers benchmark, shared by its Node and Chromium runners:
// the npm package pruefziffer, one call a code and in bulk, beside popular check-digit packages
// of npm. Luhn packages take digits only, so the codes are digit codes of 8 to 20 characters.
// Every contender runs over the same codes in every round, in an order that turns from round to
// round, so that a drift in the machine's speed touches all alike.

export function digitCodes(count, seed = 20261214) {
  let state = seed;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  const codes = new Array(count);
  for (let i = 0; i < count; i++) {
    const units = Array.from({ length: 8 + random(13) }, () => 0x30 + random(10));
    // Made whole at once, each code is a flat string, as one read from a file or a form would be.
    codes[i] = String.fromCharCode(...units);
  }
  return codes;
}

// Each contender is a loop over the codes that counts the answers of one kind, so that no
// engine may drop the calls as unused, or one bulk call over all of them.
export function contenders(pkg, peers, codes) {
  const text = codes.join('\n') + '\n';
  const bytes = new TextEncoder().encode(text);
  // A contender that gave other answers would be timed for nothing.
  const checks = codes.map(pkg.compute).join('');
  for (const [name, answer] of [['computeMany', pkg.computeMany(codes).join('')],
    ['computeLines of the text', pkg.computeLines(text)],
    ['computeLines of its bytes', pkg.computeLines(bytes)]]) {
    if (answer !== checks) throw new Error(`${name} does not agree with compute`);
  }
  const luhn = codes.slice(0, 10_000).map(peers['fast-luhn']).join();
  if (codes.slice(0, 10_000).map(peers.luhn.validate).join() !== luhn ||
      codes.slice(0, 10_000).map(peers['luhn-js'].isValid).join() !== luhn) {
    throw new Error('the Luhn packages do not agree with each other');
  }
  const perCall = (f, wanted) => () => {
    let count = 0;
    for (let i = 0; i < codes.length; i++) {
      if (f(codes[i]) === wanted) count++;
    }
    return count;
  };
  return [
    { name: 'fast-luhn', run: perCall(peers['fast-luhn'], true) },
    { name: 'luhn (validate)', run: perCall(peers.luhn.validate, true) },
    { name: 'luhn-js (isValid)', run: perCall(peers['luhn-js'].isValid, true) },
    { name: 'pruefziffer compute', run: perCall(pkg.compute, '0') },
    { name: 'pruefziffer isValid', run: perCall(pkg.isValid, true) },
    { name: 'pruefziffer append', run: perCall(pkg.append, '') },
    { name: 'pruefziffer firstUnsupported', run: perCall(pkg.firstUnsupported, 0) },
    { name: 'pruefziffer computeMany', run: () => pkg.computeMany(codes).length },
    { name: 'pruefziffer computeLines (string)', run: () => pkg.computeLines(text).length },
    { name: 'pruefziffer computeLines (bytes)', run: () => pkg.computeLines(bytes).length },
  ];
}

// Runs `rounds` rounds and returns each contender's times in milliseconds.
export function runRounds(list, rounds) {
  const times = list.map(() => []);
  for (let round = 0; round < rounds; round++) {
    for (let k = 0; k < list.length; k++) {
      const i = (k + round) % list.length;
      const start = performance.now();
      list[i].run();
      times[i].push(performance.now() - start);
    }
  }
  return times;
}

const quantile = (sorted, q) => sorted[Math.round(q * (sorted.length - 1))];

// A table of the median time of each contender, the spread of its middle half, and its ratio to
// fast-luhn's median.
export function report(list, times, count, where) {
  const medians = times.map((values) => quantile([...values].sort((a, b) => a - b), 0.5));
  const yardstick = medians[list.findIndex((c) => c.name === 'fast-luhn')];
  const lines = [
    `${count} digit codes of 8 to 20 characters, ${times[0].length} rounds, ${where}`,
    `${'contender'.padEnd(36)} ${'median ms'.padStart(10)} ${'middle half'.padStart(16)} ${'x fast-luhn'.padStart(12)}`,
  ];
  list.forEach((c, i) => {
    const sorted = [...times[i]].sort((a, b) => a - b);
    const spread = `${quantile(sorted, 0.25).toFixed(1)}-${quantile(sorted, 0.75).toFixed(1)}`;
    lines.push(`${c.name.padEnd(36)} ${medians[i].toFixed(1).padStart(10)} ${spread.padStart(16)} ` +
      `${(medians[i] / yardstick).toFixed(2).padStart(12)}`);
  });
  return lines.join('\n');
}
