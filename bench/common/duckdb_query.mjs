// Loads a benchmark's facts (CSV) into DuckDB as the table facts, prints "ready", then runs the
// query given on the command line once for each line it reads on its input and prints the
// milliseconds and the rows: the driver times its own side between DuckDB's runs. A line holds
// the threads the query runs on.
import { DuckDBInstance } from '@duckdb/node-api';
import { createInterface } from 'node:readline';

const [file, query] = process.argv.slice(2);
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
await connection.run(`CREATE TABLE facts AS SELECT * FROM read_csv('${file.replaceAll("'", "''")}', header=true)`);
let threads = 0;
console.log('ready');
for await (const line of createInterface({ input: process.stdin })) {
  const wanted = Math.max(1, Number.parseInt(line, 10) || 1);
  if (wanted !== threads) {
    await connection.run(`SET threads = ${wanted}`);
    threads = wanted;
  }
  const start = performance.now();
  const reader = await connection.runAndReadAll(query);
  const elapsed = performance.now() - start;
  console.log(`${elapsed.toFixed(3)} ms (${reader.getRows().length} rows)`);
}
