// Reads a cube.txt with DuckDB (one thread, like the engine's build) and prints the
// milliseconds of CPU it took (a fair figure on a busy machine), then the wall time.
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2];
const instance = await DuckDBInstance.create(':memory:', { threads: '1' });
const connection = await instance.connect();
const start = performance.now();
const cpuStart = process.cpuUsage();
const reader = await connection.runAndReadAll(
  `SELECT count(*), sum(column10), max(column12) FROM read_csv('${file.replaceAll("'", "''")}', ` +
  `delim=';', quote='"', header=false, encoding='utf-16', all_varchar=false)`);
const elapsed = performance.now() - start;
const cpu = process.cpuUsage(cpuStart);
const row = reader.getRows()[0];
console.log(`${((cpu.user + cpu.system) / 1000).toFixed(1)} ms of CPU (${elapsed.toFixed(1)} ms wall; ${row[0]} rows)`);
