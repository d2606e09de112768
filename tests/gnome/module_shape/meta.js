import {Meta} from './stand_ins.js';
export default Meta;
