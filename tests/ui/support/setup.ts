// Every component test starts from an empty document: without test globals, Testing Library
// cannot register its own clean-up.
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

afterEach(cleanup);
